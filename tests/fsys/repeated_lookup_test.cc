// A name looked up again after it was found missing: the directory's index
// answers, and whatever changed meanwhile (the name made in other letters, the
// directory replaced or moved away) is what the second lookup finds.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fsys/text_writer.h"
#include "support/fsys_board.h"

namespace trelk::test_support {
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

// A first lookup of a name that a followed directory does not hold is
// answered by the index too, and a name another program made just before is
// found all the same.
TEST(RepeatedLookup, ANameAFollowedDirectoryDoesNotHoldIsAskedOfTheIndex) {
  for (const bool made_meanwhile : {false, true}) {
    SCOPED_TRACE(made_meanwhile ? "made meanwhile" : "missing");
    TestBoard board;
    board.temp.Write("BBS/FILES/OTHER.TXT", "x");
    const std::string bbs = board.temp.Path("BBS");
    const int stats_before = board.disk.count(DiskOp::kStat);
    EXPECT_EQ(board.fs.HostPath("FILES\\a.txt"), bbs + "/FILES/a.txt");
    const int first = board.disk.count(DiskOp::kStat) - stats_before;
    if (made_meanwhile) board.temp.Write("BBS/FILES/B.TXT", "x");
    const int stats_between = board.disk.count(DiskOp::kStat);
    EXPECT_EQ(board.fs.HostPath("FILES\\b.txt"),
              bbs + (made_meanwhile ? "/FILES/B.TXT" : "/FILES/b.txt"));
    const int second = board.disk.count(DiskOp::kStat) - stats_between;
    if (!made_meanwhile && Watched(board)) {
      EXPECT_LT(second, first);
    }
  }
}

// Within a round of lookups a folder's path is checked once, and the names
// another program makes in it meanwhile are found all the same; a folder
// moved away and made anew is found at the next round's first lookup.
TEST(RepeatedLookup, ARoundChecksAFolderOnceAndFollowsItsNames) {
  namespace stdfs = std::filesystem;
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> meanwhile;
    bool new_round;     // the second lookup in a round of its own
    const char* found;  // the second lookup's host path, under BBS
  };
  const std::vector<Case> cases = {
      {"nothing changed", nullptr, false, "FILES/b.txt"},
      {"the name made in other letters", [](const TempDir& t) { t.Write("BBS/FILES/B.TXT", "x"); },
       false, "FILES/B.TXT"},
      {"the name made as written", [](const TempDir& t) { t.Write("BBS/FILES/b.txt", "x"); }, false,
       "FILES/b.txt"},
      {"the folder moved away and another made, in the next round",
       [](const TempDir& t) {
         stdfs::rename(t.Path("BBS/FILES"), t.Path("BBS/OLD"));
         t.Write("BBS/FILES/b.TXT", "x");
       },
       true, "FILES/b.TXT"},
      {"the folder above moved away and another made, in the next round",
       [](const TempDir& t) {
         stdfs::rename(t.Path("BBS"), t.Path("MOVED"));
         t.Write("BBS/FILES/B.txt", "x");
       },
       true, "FILES/B.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBoard board;
    board.temp.Write("BBS/FILES/OTHER.TXT", "x");
    const std::string bbs = board.temp.Path("BBS");
    board.fs.HostPath("FILES\\x");  // FILES found and followed
    const int outside_before = board.disk.count(DiskOp::kStat);
    board.fs.HostPath("FILES\\y");
    const int outside = board.disk.count(DiskOp::kStat) - outside_before;
    std::string second;
    int in_round = 0;
    {
      const LookupRound round(board.fs);
      EXPECT_EQ(board.fs.HostPath("FILES\\a.txt"), bbs + "/FILES/a.txt");
      if (c.meanwhile) c.meanwhile(board.temp);
      const int before = board.disk.count(DiskOp::kStat);
      if (!c.new_round) second = board.fs.HostPath("FILES\\b.txt");
      in_round = board.disk.count(DiskOp::kStat) - before;
    }
    if (c.new_round) {
      const LookupRound round(board.fs);
      second = board.fs.HostPath("FILES\\b.txt");
    }
    EXPECT_EQ(second, bbs + "/" + c.found);
    // A missing name in a folder already checked this round: not one look.
    if (!c.meanwhile && Watched(board)) {
      EXPECT_EQ(in_round, 0);
      EXPECT_EQ(outside, 1);
    }
  }
}

// A snapshot round reads the folders' changes at its first lookup only: a
// name another program makes meanwhile is found from the next round on, and
// a replacement the file system puts in place within it at once.
TEST(RepeatedLookup, ASnapshotRoundReadsTheChangesOnce) {
  struct Case {
    const char* what;
    bool made_by_another;  // else replaced through the file system
    const char* in_round;  // the second lookup's host path within the round, under BBS
  };
  const std::vector<Case> cases = {
      {"nothing changed", false, nullptr},
      {"made by another program", true, "FILES/b.txt"},
      {"put in place by a replacement", false, "FILES/B.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBoard board;
    board.temp.Write("BBS/FILES/OTHER.TXT", "x");
    const std::string bbs = board.temp.Path("BBS");
    board.fs.HostPath("FILES\\x");  // FILES found and followed
    std::string second;
    int reads = 0;
    {
      const LookupRound round(board.fs, LookupRound::kSnapshot);
      EXPECT_EQ(board.fs.HostPath("FILES\\a.txt"), bbs + "/FILES/a.txt");
      if (c.made_by_another) {
        board.temp.Write("BBS/FILES/B.TXT", "x");
      } else if (c.in_round != nullptr) {
        TextWriter writer(board.fs, "FILES\\B.TXT", TextWriter::Mode::kReplace);
        writer.Write("new");
        writer.Commit();
      }
      const int before = board.disk.count(DiskOp::kReadNameChanges);
      second = board.fs.HostPath("FILES\\b.txt");
      reads = board.disk.count(DiskOp::kReadNameChanges) - before;
    }
    if (Watched(board) && c.in_round != nullptr) {
      EXPECT_EQ(second, bbs + "/" + c.in_round);
    }
    if (Watched(board) && c.in_round == nullptr) {
      EXPECT_EQ(reads, 0);
    }
    const LookupRound next(board.fs, LookupRound::kSnapshot);
    EXPECT_EQ(board.fs.HostPath("FILES\\b.txt"),
              bbs + (c.in_round != nullptr ? "/FILES/B.TXT" : "/FILES/b.txt"));
  }
}

// A file looked up and examined at once is looked at once; what it tells is
// what a look of its own would, in every case the lookup did not look itself.
TEST(RepeatedLookup, ALookupThatExaminesTellsWhatAStatWould) {
  struct Case {
    const char* dos_path;
    bool missing;
    int stats;  // looks at the host for a lookup through BBS, found before
  };
  const std::vector<Case> cases = {
      {"A.TXT", false, 1},  // found as written: its own look serves
      // In other letters: a look as written, the index, whether the entry is
      // a directory, and one of its own.
      {"a.txt", false, 4},
      {"FILES", false, 1},  // a directory
      {"FILES\\..\\A.TXT", false, 1},
      {"FILES\\..", false, 1},  // no look at the last entry: examined apart
      {"NONE.TXT", true, 2},    // a look as written, and the index
      {"NONE\\A.TXT", true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos_path);
    TestBoard board;
    board.temp.Write("BBS/A.TXT", "12345");
    board.temp.MakeDir("BBS/FILES");
    board.fs.HostPath("FILES\\x");  // BBS and FILES found and indexed
    board.fs.HostPath("zz");
    const int before = board.disk.count(DiskOp::kStat);
    bool missing = !c.missing;
    FileInfo info;
    const std::string host = board.fs.HostPath(c.dos_path, &missing, &info);
    const int stats = board.disk.count(DiskOp::kStat) - before;
    EXPECT_EQ(missing, c.missing);
    FileInfo own;
    if (!c.missing) own = board.fs.Examine(host, c.dos_path);
    EXPECT_EQ(info.exists, own.exists);
    EXPECT_EQ(info.is_directory, own.is_directory);
    EXPECT_EQ(info.size, own.size);
    EXPECT_EQ(info.inode, own.inode);
    if (Watched(board)) {
      EXPECT_LE(stats, c.stats);
    }
  }
}

// A file whose replacement waits is put in place first, and examined as it
// is then.
TEST(RepeatedLookup, ALookupThatExaminesAWaitingReplacementSeesTheNewFile) {
  TestBoard board;
  board.temp.Write("BBS/A.TXT", "old");
  board.fs.DeferReplacements(true);
  TextWriter writer(board.fs, "A.TXT", TextWriter::Mode::kReplace);
  writer.Write("the new text");
  writer.Commit();
  bool missing = true;
  FileInfo info;
  board.fs.HostPath("A.TXT", &missing, &info);
  EXPECT_FALSE(missing);
  EXPECT_EQ(info.size, 12);
  EXPECT_EQ(board.temp.Read("BBS/A.TXT"), "the new text");
}

}  // namespace
}  // namespace trelk::test_support
