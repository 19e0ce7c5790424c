#include "fsys/file_blocks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/fsys_board.h"

namespace trelk {
namespace {

using test_support::FailureCodeOf;
using test_support::TestBoard;

// The blocks ReadFileBlocks passes for dos_path with a buffer of size bytes.
std::vector<std::string> Blocks(const FileSystem& fs, std::string_view dos_path, std::size_t size,
                                bool* found, std::size_t stop_after = 0) {
  std::vector<char> buffer(size);
  std::vector<std::string> blocks;
  *found = ReadFileBlocks(fs, dos_path, buffer, [&](std::string_view block) {
    blocks.emplace_back(block);
    return stop_after == 0 || blocks.size() < stop_after;
  });
  return blocks;
}

TEST(ReadFileBlocks, PassesEveryByteAsItStandsInBlocksOfTheBuffer) {
  TestBoard board;
  board.temp.Write("BBS/Part.Tkl", std::string("ab\x1A\0cd\r\nefg", 11));
  bool found = false;
  // Any spelling finds the file; Ctrl-Z and NUL are bytes like any other.
  EXPECT_EQ(Blocks(board.fs, "PART.TKL", 4, &found),
            (std::vector<std::string>{"ab\x1A" + std::string(1, '\0'), "cd\r\n", "efg"}));
  EXPECT_TRUE(found);
  // A block that take refuses is the last read.
  const int reads_before = board.disk.count(DiskOp::kRead);
  EXPECT_EQ(Blocks(board.fs, "part.tkl", 4, &found, 1).size(), 1u);
  EXPECT_EQ(board.disk.count(DiskOp::kRead) - reads_before, 1);
}

TEST(ReadFileBlocks, AMissingOrEmptyFilePassesNothing) {
  TestBoard board;
  board.temp.Write("BBS/EMPTY", "");
  bool found = true;
  EXPECT_TRUE(Blocks(board.fs, "MISSING", 8, &found).empty());
  EXPECT_FALSE(found);
  EXPECT_TRUE(Blocks(board.fs, "NODIR\\MISSING", 8, &found).empty());
  EXPECT_FALSE(found);
  EXPECT_TRUE(Blocks(board.fs, "EMPTY", 8, &found).empty());
  EXPECT_TRUE(found);
}

TEST(ReadFileBlocks, AFailureToExamineOpenOrReadStopsTheRun) {
  const struct {
    DiskOp op;
    int err;
    int code;
  } cases[] = {
      {DiskOp::kOpen, EACCES, kPermissionDenied},
      {DiskOp::kRead, EIO, kDeviceIoError},
  };
  for (const auto& c : cases) {
    TestBoard board;
    board.temp.Write("BBS/PART", "text");
    board.disk.ArmOn(c.op, 1, c.err);
    bool found = false;
    EXPECT_EQ(FailureCodeOf([&] { Blocks(board.fs, "PART", 8, &found); }), c.code)
        << DiskOpName(c.op);
  }
  // The examination: the lookup of the name looks at it once, then the file
  // is examined.
  TestBoard board;
  board.temp.Write("BBS/PART", "text");
  board.disk.ArmOn(DiskOp::kStat, 2, EACCES);
  bool found = false;
  EXPECT_EQ(FailureCodeOf([&] { Blocks(board.fs, "PART", 8, &found); }), kPermissionDenied);
  EXPECT_EQ(board.disk.count(DiskOp::kOpen), 0);
}

}  // namespace
}  // namespace trelk
