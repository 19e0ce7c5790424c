// What stands at the name a replacement writes: a directory is never
// replaced, anything else is (a link itself, never what it leads to), and a
// target the lookup saw as a file is not looked at again before the write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fsys/text_writer.h"
#include "support/fsys_board.h"

namespace trelk::test_support {
namespace {

namespace stdfs = std::filesystem;

TEST(ReplaceTarget, ADirectoryIsNeverReplacedAndALinkIsReplacedItself) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> make;  // what stands at BBS/OUT.TXT
    bool replaced;
    int looks;  // at most, where not 0: looks at the host, the lookup's included
  };
  const std::vector<Case> cases = {
      // A file found by the lookup: the lookup's look, and the replacement's
      // own just before the rename (which takes the old file's owner and bits).
      {"a file", [](const TempDir& t) { t.Write("BBS/OUT.TXT", "old"); }, true, 2},
      // Nothing: the lookup's look and its folder's (the name is in no
      // spelling there, so no directory either), and the look before the rename.
      {"nothing", nullptr, true, 3},
      {"a directory", [](const TempDir& t) { t.MakeDir("BBS/OUT.TXT"); }, false, 0},
      {"a link to a directory",
       [](const TempDir& t) {
         t.MakeDir("ELSEWHERE");
         stdfs::create_directory_symlink(t.Path("ELSEWHERE"), t.Path("BBS/OUT.TXT"));
       },
       true, 0},
      {"a link to a file",
       [](const TempDir& t) {
         t.Write("ELSEWHERE.TXT", "outside");
         stdfs::create_symlink(t.Path("ELSEWHERE.TXT"), t.Path("BBS/OUT.TXT"));
       },
       true, 0},
      {"a dangling link",
       [](const TempDir& t) { stdfs::create_symlink(t.Path("NOWHERE"), t.Path("BBS/OUT.TXT")); },
       true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBoard board;
    if (c.make) c.make(board.temp);
    const int before = board.disk.count(DiskOp::kStat);
    const int code = FailureCodeOf([&] {
      TextWriter writer(board.fs, "OUT.TXT", TextWriter::Mode::kReplace);
      writer.Write("new");
      writer.Commit();
    });
    // Stat counts both kinds of look (the name, and what it leads to).
    const int looks = board.disk.count(DiskOp::kStat) - before;
    if (c.replaced) {
      EXPECT_EQ(code, -1);
      EXPECT_FALSE(stdfs::is_symlink(board.temp.Path("BBS/OUT.TXT")));
      EXPECT_EQ(board.temp.Read("BBS/OUT.TXT"), "new");
    } else {
      EXPECT_NE(code, -1);
      EXPECT_TRUE(stdfs::is_directory(board.temp.Path("BBS/OUT.TXT")));
    }
    if (stdfs::exists(board.temp.Path("ELSEWHERE.TXT"))) {
      EXPECT_EQ(board.temp.Read("ELSEWHERE.TXT"), "outside");
    }
    if (stdfs::exists(board.temp.Path("ELSEWHERE"))) {
      EXPECT_TRUE(stdfs::is_empty(board.temp.Path("ELSEWHERE")));
    }
    EXPECT_FALSE(stdfs::exists(board.temp.Path("NOWHERE")));
    if (c.looks != 0) {
      EXPECT_LE(looks, c.looks);
    }
  }
}

// A replacement of a target looked up and looked at already goes on from that
// look: only the look just before the rename is made, unless a waiting
// replacement of the target is put in place first, after which the name is
// looked at again as for a target the lookup did not see.
TEST(ReplaceTarget, ATargetLookedAtAlreadyIsLookedAtOnlyBeforeTheRename) {
  struct Case {
    const char* what;
    bool waiting;  // a replacement of the target waits when the writer begins
    int looks;
  };
  const Case cases[] = {
      {"a file looked at", false, 1},
      {"a file whose replacement waits", true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBoard board;
    board.fs.DeferReplacements(true);
    board.temp.Write("BBS/OUT.TXT", "old");
    const std::string host = board.fs.HostPath("OUT.TXT");
    const FileInfo seen = board.fs.Stat(host);
    if (c.waiting) {
      TextWriter first(board.fs, "OUT.TXT", TextWriter::Mode::kReplace);
      first.Write("first");
      first.Commit();
      ASSERT_EQ(board.temp.Read("BBS/OUT.TXT"), "old");
    }
    const int before = board.disk.count(DiskOp::kStat);
    TextWriter writer(board.fs, "OUT.TXT", host, seen);
    writer.Write("new");
    writer.Commit();
    board.fs.FinishWaitingReplacements();
    EXPECT_EQ(board.disk.count(DiskOp::kStat) - before, c.looks);
    EXPECT_EQ(board.temp.Read("BBS/OUT.TXT"), "new");
    EXPECT_EQ(writer.host_path(), host);
  }
}

// A run as root in another user's folder: a replacement ends with the owner
// of the file it replaced, or with its folder's where none stands there by
// the time it is put in place, as a file made new would.
TEST(ReplaceTarget, ARootReplacementTakesTheOldFilesOwnerElseItsFolders) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the folder is given to another user";
  constexpr unsigned kFolderUser = 4321;
  constexpr unsigned kOtherUser = 4322;
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> before;     // what stands at BBS/OUT.TXT at the start
    std::function<void(const TempDir&)> meanwhile;  // before the commit
    unsigned owner;
  };
  const auto file_of = [](unsigned user) {
    return [user](const TempDir& t) {
      t.Write("BBS/OUT.TXT", "old");
      ASSERT_EQ(::chown(t.Path("BBS/OUT.TXT").c_str(), user, user), 0);
    };
  };
  const std::vector<Case> cases = {
      {"a file of the folder's user", file_of(kFolderUser), nullptr, kFolderUser},
      {"a file of another user", file_of(kOtherUser), nullptr, kOtherUser},
      {"nothing", nullptr, nullptr, kFolderUser},
      {"a file removed meanwhile", file_of(kOtherUser),
       [](const TempDir& t) { stdfs::remove(t.Path("BBS/OUT.TXT")); }, kFolderUser},
      {"a file replaced by a link meanwhile", file_of(kOtherUser),
       [](const TempDir& t) {
         stdfs::remove(t.Path("BBS/OUT.TXT"));
         stdfs::create_symlink(t.Path("NOWHERE"), t.Path("BBS/OUT.TXT"));
       },
       kFolderUser},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBoard board;
    ASSERT_EQ(::chown(board.temp.Path("BBS").c_str(), kFolderUser, kFolderUser), 0);
    if (c.before) c.before(board.temp);
    TextWriter writer(board.fs, "OUT.TXT", TextWriter::Mode::kReplace);
    writer.Write("new");
    if (c.meanwhile) c.meanwhile(board.temp);
    writer.Commit();
    struct stat st {};
    ASSERT_EQ(::lstat(board.temp.Path("BBS/OUT.TXT").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, c.owner);
    EXPECT_EQ(st.st_gid, c.owner);
    EXPECT_EQ(board.temp.Read("BBS/OUT.TXT"), "new");
  }
}

}  // namespace
}  // namespace trelk::test_support
