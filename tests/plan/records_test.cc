/*
 * Writes small files into a temporary directory and reads them back as fixed-size records,
 * checking how whole, partial and absent records are treated. Whole records are counted without a
 * short tail, while reading a record past the end of the data fills it with zero bytes. The last
 * test needs no files: it cuts a listing's base name out of a conference name field.
 */
#include "plan/records.h"

#include <gtest/gtest.h>

#include "fsys/disk.h"
#include "fsys/file_system.h"
#include "support/board.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::TempDir;

class RecordsTest : public ::testing::Test {
 protected:
  // The directory and the disk must be declared before fs, whose initializer uses both.
  TempDir dir;
  PosixDisk disk;
  FileSystem fs{disk, DriveMap{}, dir.path()};
};

TEST_F(RecordsTest, DirectoryCountIgnoresAShortTail) {
  // The 200 bytes hold two whole records and a remainder, which is not counted.
  dir.Write("DIRS.LST", std::string(200, 'x'));
  RecordFile file(fs, "DIRS.LST", kDirListRecordSize, false);
  EXPECT_EQ(DirectoryCount(file), 2);
  dir.Write("EMPTY.LST", "");
  RecordFile empty(fs, "EMPTY.LST", kDirListRecordSize, false);
  EXPECT_EQ(DirectoryCount(empty), 0);
}

TEST_F(RecordsTest, FieldsAndRecordsPastTheEndReadAsZeroBytes) {
  test_support::ConferenceValues v{"MAIN BOARD", "UP\\UPLOADS", "UP\\PRIVATE", "MAINDIRS.TXT",
                                   "MAIN.LST"};
  // One full record of 129 bytes is followed by 5 more. Record 2 therefore reads as SHORT and 124
  // zero bytes, and record 3, wholly past the end, as 129 zero bytes.
  dir.Write("CNAMES.TKL", test_support::ConferenceRecordBytes(v) + "SHORT");
  RecordFile table(fs, "CNAMES.TKL", kConferenceRecordSize, false);
  const ConferenceRecord first = ReadConferenceRecord(table, 1);
  EXPECT_EQ(first.name(), "MAIN BOARD");
  EXPECT_EQ(first.name_field(), "MAIN BOARD   ");
  EXPECT_EQ(first.upload_listing_path().substr(0, 10), "UP\\UPLOADS");
  EXPECT_EQ(first.private_listing_path().substr(0, 10), "UP\\PRIVATE");
  EXPECT_EQ(first.dir_list_out_path().substr(0, 12), "MAINDIRS.TXT");
  EXPECT_EQ(first.dir_list_file_path().size(), 32u);
  const ConferenceRecord second = ReadConferenceRecord(table, 2);
  EXPECT_EQ(second.bytes.substr(0, 5), "SHORT");
  EXPECT_EQ(second.bytes.substr(5), std::string(124, '\0'));
  EXPECT_EQ(ReadConferenceRecord(table, 3).bytes, std::string(129, '\0'));
}

TEST_F(RecordsTest, SelectionFlagsAreBytes) {
  dir.Write("CONF.TKL", "X Y\r\n");
  RecordFile selection(fs, "CONF.TKL", 1, false);
  EXPECT_EQ(selection.FileLength(), 5);
  const char expected[] = {'X', ' ', 'Y', '\r', '\n'};
  // Records are numbered from 1, and the line end counts as two more flags instead of being
  // skipped.
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(ReadConferenceFlag(selection, k), expected[k - 1]);
}

// The cut to eight characters makes MULTIMEDIA into MULTIMED. A leading space ends the first word
// at once, so " LEADING" gives an empty base name, as a blank field does.
TEST(ListingBaseName, FirstWordOfTheFirstEightCharacters) {
  struct Case {
    const char* field;
    const char* base;
  } cases[] = {
      {"MAIN BOARD   ", "MAIN"}, {"MULTIMEDIA   ", "MULTIMED"}, {"SALES        ", "SALES"},
      {" LEADING     ", ""},     {"AB CD EF     ", "AB"},       {"             ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ListingBaseName(c.field), c.base) << c.field;
}

}  // namespace
}  // namespace trelk
