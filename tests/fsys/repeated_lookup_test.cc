// A name looked up again after it was found missing: the directory's index
// answers, and whatever changed meanwhile (the name made in other letters, the
// directory replaced or moved away) is what the second lookup finds.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fsys/test_board.h"

namespace trelk::testing {
namespace {

bool Watched(TestBoard& board) {
  int watch = -1;
  if (board.posix.WatchDirectory(board.temp.Path("BBS"), &watch) != 0) return false;
  board.posix.EndWatch(watch);
  return true;
}

TEST(RepeatedLookup, AMissingNameIsLookedUpAgainFromTheIndex) {
  namespace stdfs = std::filesystem;
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> meanwhile;
    const char* found;  // the second lookup's host path, under BBS
  };
  const std::vector<Case> cases = {
      {"nothing changed", nullptr, "FILES/new.txt"},
      {"the name made in other letters by another program",
       [](const TempDir& t) { t.Write("BBS/FILES/NEW.TXT", "x"); }, "FILES/NEW.TXT"},
      {"the name made as written", [](const TempDir& t) { t.Write("BBS/FILES/new.txt", "x"); },
       "FILES/new.txt"},
      {"the directory replaced by one that holds the name",
       [](const TempDir& t) {
         stdfs::rename(t.Path("BBS/FILES"), t.Path("BBS/OLD"));
         t.Write("BBS/FILES/New.Txt", "x");
       },
       "FILES/New.Txt"},
      {"the directory moved away and another made in its place, holding the name",
       [](const TempDir& t) {
         stdfs::rename(t.Path("BBS"), t.Path("MOVED"));
         t.Write("BBS/FILES/NEW.txt", "x");
       },
       "FILES/NEW.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBoard board;
    board.temp.Write("BBS/FILES/OTHER.TXT", "x");
    const std::string bbs = board.temp.Path("BBS");
    const int stats_before = board.disk.count(DiskOp::kStat);
    EXPECT_EQ(board.fs.HostPath("FILES\\new.txt"), bbs + "/FILES/new.txt");
    const int first = board.disk.count(DiskOp::kStat) - stats_before;
    if (c.meanwhile) c.meanwhile(board.temp);
    const int stats_between = board.disk.count(DiskOp::kStat);
    EXPECT_EQ(board.fs.HostPath("FILES\\new.txt"), bbs + "/" + c.found);
    const int second = board.disk.count(DiskOp::kStat) - stats_between;
    // Unchanged, the name itself is not looked at again: the index, which
    // follows the directory, still knows it is missing.
    if (!c.meanwhile && Watched(board)) {
      EXPECT_LT(second, first);
    }
  }
}

}  // namespace
}  // namespace trelk::testing
