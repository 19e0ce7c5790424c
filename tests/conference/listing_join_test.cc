#include "conference/listing_join.h"

#include <gtest/gtest.h>

#include <string>

#include "fsys/file_system.h"
#include "support/faulty_disk.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::TempDir;

class ListingJoinTest : public ::testing::Test {
 protected:
  TempDir dir;
  PosixDisk posix;
  FaultyDisk disk{posix};
  FileSystem fs{disk, DriveMap{}, dir.path()};
};

// Each part up to its first Ctrl-Z, a missing part left out, nothing added;
// the old listing is replaced whole.
TEST_F(ListingJoinTest, PartsUpToTheirFirstCtrlZ) {
  dir.Write("A.TXT", "last night's listing\r\n");
  dir.Write("A.TKL",
            "head\r\n\x1A"
            "saved after the mark");
  dir.Write("A", "body\r\n");
  dir.Write("a.end", "end\x1A");
  JoinListing(fs, {"A.TKL", "A.NDX", "A", "A.END"}, "A.TXT");
  EXPECT_EQ(dir.Read("A.TXT"), "head\r\nbody\r\nend");
}

// A body of several megabytes (the master listing of a large board) is
// joined whole, its pages sent on to the disk while the join goes on.
TEST_F(ListingJoinTest, LargeBodyJoinedWhole) {
  std::string body;
  for (int i = 0; body.size() < 9 * 1024 * 1024 + 123; ++i) {
    body += "FILE" + std::to_string(i) + ".ZIP   12345  01-15-91  A file\r\n";
  }
  dir.Write("ALLFILES", body + "\x1A" + "never joined");
  dir.Write("ALLFILES.TKL", "head\r\n");
  JoinListing(fs, {"ALLFILES.TKL", "ALLFILES"}, "ALLFILES.TXT");
  const std::string joined = dir.Read("ALLFILES.TXT");
  ASSERT_EQ(joined.size(), 6 + body.size());
  EXPECT_TRUE(joined == "head\r\n" + body);
  EXPECT_EQ(disk.count(DiskOp::kSync), 1);  // synced once before its rename
}

}  // namespace
}  // namespace trelk
