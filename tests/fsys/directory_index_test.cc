#include "fsys/directory_index.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "fsys/file_system.h"
#include "support/fsys_board.h"

namespace trelk {
namespace {

using test_support::TestBoard;

// Whether the host reports the changes of the board's directories; where it
// cannot, every lookup lists the directory and only the answers are tested.
bool Watched(TestBoard& board) {
  int watch = -1;
  if (board.posix.WatchDirectory(board.temp.Path("BBS"), &watch) != 0) return false;
  board.posix.EndWatch(watch);
  return true;
}

// Changes made behind the run's back (another program, the sysop) are seen
// by the next lookup: the index follows the host's reports, not only its own
// operations.
TEST(DirectoryIndex, LookupsSeeChangesMadeByOthers) {
  TestBoard board;
  const std::string bbs = board.temp.Path("BBS");
  board.temp.Write("BBS/OTHER.TXT", "x");
  EXPECT_EQ(board.fs.HostPath("games.txt"), bbs + "/games.txt");  // missing: as written

  board.temp.Write("BBS/GAMES.TXT", "made by another program");
  EXPECT_EQ(board.fs.HostPath("games.txt"), bbs + "/GAMES.TXT");

  std::filesystem::rename(bbs + "/GAMES.TXT", bbs + "/Games.Txt");
  EXPECT_EQ(board.fs.HostPath("games.txt"), bbs + "/Games.Txt");

  std::filesystem::remove(bbs + "/Games.Txt");
  EXPECT_EQ(board.fs.HostPath("games.txt"), bbs + "/games.txt");

  // A second name (a hard link) counts like any other entry.
  std::filesystem::create_hard_link(bbs + "/OTHER.TXT", bbs + "/GAMES.txt");
  EXPECT_EQ(board.fs.HostPath("games.txt"), bbs + "/GAMES.txt");
}

TEST(DirectoryIndex, ADirectoryReplacedOrMovedIsReadAnew) {
  TestBoard board;
  const std::string bbs = board.temp.Path("BBS");
  board.temp.Write("BBS/FILES/A.TXT", "x");
  EXPECT_EQ(board.fs.HostPath("FILES\\b.txt"), bbs + "/FILES/b.txt");

  // Removed and made again under the same name.
  std::filesystem::remove_all(bbs + "/FILES");
  board.temp.Write("BBS/FILES/B.TXT", "x");
  EXPECT_EQ(board.fs.HostPath("FILES\\b.txt"), bbs + "/FILES/B.TXT");

  // Its parent renamed and another directory put in its place: the watch
  // follows the old directory, the path leads to the new one.
  EXPECT_EQ(board.fs.HostPath("FILES\\c.txt"), bbs + "/FILES/c.txt");
  std::filesystem::rename(bbs, board.temp.Path("OLD"));
  board.temp.Write("BBS/FILES/C.TXT", "x");
  EXPECT_EQ(board.fs.HostPath("FILES\\c.txt"), bbs + "/FILES/C.TXT");
}

TEST(DirectoryIndex, ListsADirectoryOnceWhileItsWatchHolds) {
  TestBoard board;
  if (!Watched(board)) GTEST_SKIP() << "the host does not report changes here";
  const std::string bbs = board.temp.Path("BBS");
  for (int i = 0; i < 50; ++i) board.temp.Write("BBS/DIR" + std::to_string(i), "x");
  const int before = board.disk.count(DiskOp::kListDirectory);
  for (int i = 0; i < 50; ++i) {
    const std::string name = "DIR" + std::to_string(i) + ".BAK";
    EXPECT_EQ(board.fs.HostPath(name), bbs + "/" + name);
    board.temp.Write("BBS/" + name, "x");
    EXPECT_EQ(board.fs.HostPath("dir" + std::to_string(i) + ".bak"), bbs + "/" + name);
  }
  EXPECT_EQ(board.disk.count(DiskOp::kListDirectory) - before, 1);
}

// A folder of many names (listings, their backups and header files side by
// side) is read once however many names it holds, and each missing name is
// then found missing without reading it again.
TEST(DirectoryIndex, AFolderOfManyNamesIsReadOnce) {
  TestBoard board;
  if (!Watched(board)) GTEST_SKIP() << "the host does not report changes here";
  const std::string big = MadeDir(board.temp, "BBS/BIG");
  const int n = 30000;
  for (int i = 0; i < n; ++i) {
    const std::string name = big + "/DIR" + std::to_string(i);
    std::FILE* f = std::fopen(name.c_str(), "w");
    ASSERT_NE(f, nullptr) << name;
    std::fclose(f);
  }
  const int before = board.disk.count(DiskOp::kListDirectory);
  for (int i = 0; i < n; i += 100) {
    const std::string name = "DIR" + std::to_string(i) + ".BAK";
    EXPECT_EQ(board.fs.HostPath("BIG\\" + name), big + "/" + name);
    board.temp.Write("BBS/BIG/" + name, "x");
    EXPECT_EQ(board.fs.HostPath("big\\dir" + std::to_string(i) + ".bak"), big + "/" + name);
    EXPECT_EQ(board.fs.HostPath("big\\dir" + std::to_string(i + 1)),
              big + "/DIR" + std::to_string(i + 1));
  }
  // BIG, and BBS once for "big" in other letters.
  EXPECT_EQ(board.disk.count(DiskOp::kListDirectory) - before, 2);
}

// More directories than the index holds: the least used ones are let go and
// read anew when looked up again.
TEST(DirectoryIndex, DirectoriesLetGoAreReadAnew) {
  TestBoard board;
  const std::string bbs = board.temp.Path("BBS");
  const int n = static_cast<int>(DirectoryIndex::kMaxDirectories) + 4;
  for (int i = 0; i < n; ++i) board.temp.MakeDir("BBS/D" + std::to_string(i));
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < n; ++i) {
      const std::string dir = "D" + std::to_string(i);
      const std::string name = "F" + std::to_string(round) + ".TXT";
      EXPECT_EQ(board.fs.HostPath(dir + "\\" + name), bbs + "/" + dir + "/" + name);
      board.temp.Write("BBS/" + dir + "/" + name, "x");
      EXPECT_EQ(board.fs.HostPath(dir + "\\f" + std::to_string(round) + ".txt"),
                bbs + "/" + dir + "/" + name);
    }
  }
}

// Without the host's reports (no watch, or reading them fails), every lookup
// lists the directory again, and the answers stay right.
TEST(DirectoryIndex, FallsBackToListingWhenChangesCannotBeFollowed) {
  struct Case {
    const char* name;
    DiskOp op;
    int n;
  } cases[] = {
      {"watch refused", DiskOp::kWatchDirectory, 1},
      {"changes lost", DiskOp::kReadNameChanges, 1},
  };
  for (const Case& c : cases) {
    TestBoard board;
    const std::string bbs = board.temp.Path("BBS");
    board.disk.ArmOn(c.op, c.n, c.op == DiskOp::kWatchDirectory ? ENOTSUP : EIO);
    EXPECT_EQ(board.fs.HostPath("a.txt"), bbs + "/a.txt") << c.name;
    board.temp.Write("BBS/A.TXT", "x");
    EXPECT_EQ(board.fs.HostPath("a.txt"), bbs + "/A.TXT") << c.name;
    board.temp.Write("BBS/B.TXT", "x");
    EXPECT_EQ(board.fs.HostPath("b.txt"), bbs + "/B.TXT") << c.name;
  }
}

// More changes than the host queues: it drops them and says so, and the
// directory is read anew.
TEST(DirectoryIndex, DroppedChangesMakeTheDirectoryReadAnew) {
  TestBoard board;
  if (!Watched(board)) GTEST_SKIP() << "the host does not report changes here";
  long queued = 16384;
  if (std::FILE* limit = std::fopen("/proc/sys/fs/inotify/max_queued_events", "r")) {
    if (std::fscanf(limit, "%ld", &queued) != 1) queued = 16384;
    std::fclose(limit);
  }
  if (queued > 100000) GTEST_SKIP() << "the host queues too many changes to overflow quickly";
  const std::string bbs = board.temp.Path("BBS");
  EXPECT_EQ(board.fs.HostPath("last.txt"), bbs + "/last.txt");
  for (long i = 0; i <= queued / 2 + 1; ++i) {
    const std::string name = bbs + "/f" + std::to_string(i);
    {
      std::FILE* f = std::fopen(name.c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fclose(f);
    }
    std::filesystem::remove(name);
  }
  board.temp.Write("BBS/LAST.TXT", "x");
  EXPECT_EQ(board.fs.HostPath("last.txt"), bbs + "/LAST.TXT");
}

}  // namespace
}  // namespace trelk
