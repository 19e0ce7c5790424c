/*
 * Checks reading a file as fixed-length records numbered from 1, on a test board whose disk counts
 * its reads and can be told to fail one. Each test puts the bytes in place through the host
 * folder, then opens them by a DOS name and compares what Read returns, padding included. Failures
 * are compared by their code.
 */
#include "fsys/record_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "fsys/failure.h"
#include "support/fsys_board.h"

namespace trelk {
namespace {

using test_support::Escaped;
using test_support::FailureCodeOf;
using test_support::TestBoard;

TEST(RecordFile, ReadsRecordsByNumberWithZerosBeyondTheEnd) {
  using namespace std::string_literals;
  TestBoard board;
  board.temp.Write("BBS/CONF.TKL",
                   "XYZ"
                   "ab");  // one whole record of 3, then 2 bytes
  RecordFile file(board.fs, "conf.tkl", 3, false);
  EXPECT_EQ(file.FileLength(), 5);
  EXPECT_EQ(file.WholeRecords(), 1);
  EXPECT_EQ(Escaped(file.Read(1)), Escaped("XYZ"));
  // Record 2 starts at byte (2 - 1) * 3 = 3, where two bytes are left, so one zero fills it. The s
  // suffix keeps that zero, at which a plain literal would end.
  EXPECT_EQ(Escaped(file.Read(2)), Escaped("ab\0"s));
  EXPECT_EQ(Escaped(file.Read(3)), Escaped("\0\0\0"s));
  EXPECT_EQ(Escaped(file.Read(1000000)), Escaped("\0\0\0"s));
  EXPECT_EQ(Escaped(file.Read(1)), Escaped("XYZ"));
  EXPECT_EQ(FailureCodeOf([&] { file.Read(0); }), kBadRecordNumber);
  EXPECT_EQ(FailureCodeOf([&] { file.Read(-1); }), kBadRecordNumber);
}

TEST(RecordFile, ReadsEveryRecordOfAFileLargerThanOneBlock) {
  TestBoard board;
  constexpr std::size_t kSize = 96;
  constexpr int kRecords = 2000;  // 192,000 bytes; 682 records to a 64 KiB block
  std::string bytes;
  for (int i = 1; i <= kRecords; ++i) {
    std::string record = "record " + std::to_string(i);
    record.resize(kSize, ' ');
    bytes += record;
  }
  // Record 2001 holds only these 4 bytes, so the loop expects 92 zeros after them.
  bytes += "tail";
  board.temp.Write("BBS/DIR.LST", bytes);
  RecordFile file(board.fs, "DIR.LST", kSize, false);
  const int reads_before = board.disk.count(DiskOp::kRead);
  for (int i = 1; i <= kRecords + 1; ++i) {
    ASSERT_TRUE(file.Read(i) == bytes.substr(static_cast<std::size_t>(i - 1) * kSize, kSize) +
                                    (i > kRecords ? std::string(kSize - 4, '\0') : ""))
        << i;
  }
  // Three blocks of 682 records cover all 2001; a read for each record would far exceed the limit.
  EXPECT_LE(board.disk.count(DiskOp::kRead) - reads_before, 4);
  // Going back reads the right record again.
  EXPECT_EQ(file.Read(7).substr(0, 9), "record 7 ");
  EXPECT_EQ(file.Read(1500).substr(0, 12), "record 1500 ");
}

TEST(RecordFile, MissingFileFailsOrIsCreatedEmpty) {
  TestBoard board;
  EXPECT_EQ(FailureCodeOf([&] { RecordFile file(board.fs, "CNAMES.TKL", 129, false); }),
            kFileNotFound);
  EXPECT_FALSE(board.temp.Exists("BBS/CNAMES.TKL"));
  {
    RecordFile file(board.fs, "CNAMES.TKL", 129, true);
    EXPECT_EQ(file.FileLength(), 0);
    EXPECT_EQ(file.Read(1), std::string(129, '\0'));
  }
  EXPECT_TRUE(board.temp.Exists("BBS/CNAMES.TKL"));
  // Reading past the end gave zeros without making the file longer.
  EXPECT_EQ(board.temp.Read("BBS/CNAMES.TKL"), "");
  EXPECT_EQ(FailureCodeOf([&] { RecordFile file(board.fs, "NODIR\\CNAMES.TKL", 129, true); }),
            kPathNotFound);
}

TEST(RecordFile, AReadErrorFails) {
  TestBoard board;
  board.temp.Write("BBS/CONF.TKL", "XY");
  RecordFile file(board.fs, "CONF.TKL", 1, false);
  // Armed after the open, so the error meets Read and not the constructor.
  board.disk.ArmOn(DiskOp::kRead, 1, EIO);
  EXPECT_EQ(FailureCodeOf([&] { file.Read(1); }), kDeviceIoError);
  // The failed read leaves nothing behind that passes for file data.
  EXPECT_EQ(file.Read(2), "Y");
}

}  // namespace
}  // namespace trelk
