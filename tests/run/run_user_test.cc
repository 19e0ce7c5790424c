// Started as root, the program works as the owner of the board's main
// directory (or as --user NAME); kept as root, it leaves every file it
// replaces with the owner, group and mode it had, and gives a file it makes
// the owner and group of its directory. These need root (CI runs as root).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::ConferenceValues;
using test_support::ConfigValues;
using test_support::CrLf;
using test_support::ListingLine;
using test_support::TempDir;
namespace stdfs = std::filesystem;

constexpr uid_t kBoardUser = 65534;
constexpr gid_t kBoardGroup = 65534;
constexpr uid_t kOtherUser = 1;  // daemon: a third user, owner of one listing
constexpr gid_t kOtherGroup = 1;

const std::string kListing = CrLf({"  Heading", ListingLine("ONE.ZIP", "1000", "03-01-94", "One")});
const std::string kNoFileLines = CrLf({"  Only a heading", "  and nothing else"});

struct Owner {
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0;
};

Owner OwnerOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {static_cast<uid_t>(-1), static_cast<gid_t>(-1), 0};
  return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

void Own(const std::string& path, uid_t uid, gid_t gid, mode_t mode) {
  ASSERT_EQ(::chown(path.c_str(), uid, gid), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// Conference 1 lists FILES\A (the board's, 0660), FILES\SECRET (root's,
// 0600), FILES\OTHER (another user's, 0640) and FILES\HEAD (0600, no file
// line: left as it was, with a copy for its backup).
void WriteBoard(const TempDir& dir) {
  ConfigValues config;
  config.make_bulletin = 'Y';
  config.make_all_files = 'Y';
  dir.Write("BBS/TRELK.CNF", test_support::ConfigRecordBytes(config));
  dir.Write("BBS/CNAMES.TKL", test_support::ConferenceRecordBytes(ConferenceValues{
                                  "Main", "", "", "C:\\BBS\\MAINDIRS.TXT", "C:\\BBS\\DIRS.LST"}));
  dir.Write("BBS/CONF.TKL", "X");
  dir.Write("BBS/DIRS.LST", test_support::DirListFileBytes({{"C:\\FILES\\A", "A"},
                                                            {"C:\\FILES\\SECRET", "Secret"},
                                                            {"C:\\FILES\\OTHER", "Other"},
                                                            {"C:\\FILES\\HEAD", "Head"}}));
  dir.Write("BBS/ALLFILES.TXT", "Last night's\r\n");
  for (const char* name : {"FILES/A", "FILES/SECRET", "FILES/OTHER"}) dir.Write(name, kListing);
  dir.Write("FILES/HEAD", kNoFileLines);
  ASSERT_EQ(::chown(dir.path().c_str(), kBoardUser, kBoardGroup), 0);
  for (const auto& entry : stdfs::recursive_directory_iterator(dir.path())) {
    Own(entry.path().string(), kBoardUser, kBoardGroup, entry.is_directory() ? 0770 : 0660);
  }
  Own(dir.Path("BBS/ALLFILES.TXT"), kBoardUser, kBoardGroup, 0640);
  Own(dir.Path("FILES/SECRET"), 0, 0, 0600);
  Own(dir.Path("FILES/OTHER"), kOtherUser, kOtherGroup, 0640);
  Own(dir.Path("FILES/HEAD"), kBoardUser, kBoardGroup, 0600);
}

test_support::ProgramResult RunTrelk(const TempDir& dir, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"--drive", "C:=" + dir.path()};
  args.insert(args.end(), extra.begin(), extra.end());
  return test_support::RunProgram(test_support::BuiltProgram("trelk"), args, dir.Path("BBS"));
}

void ExpectOwner(const TempDir& dir, const std::string& name, uid_t uid, gid_t gid, mode_t mode) {
  const Owner owner = OwnerOf(dir.Path(name));
  EXPECT_EQ(owner.uid, uid) << name;
  EXPECT_EQ(owner.gid, gid) << name;
  if (mode != 0) {
    EXPECT_EQ(owner.mode, mode) << name << std::oct << " mode " << owner.mode;
  }
}

TEST(RunUser, StartedAsRootTheRunWorksAsTheBoardsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the run gives up root for the board's owner";
  TempDir dir;
  WriteBoard(dir);
  const auto result = RunTrelk(dir, {});
  ASSERT_EQ(result.exit_status, 0) << result.err;

  // What the board's user may read is rewritten and stays the board's; root's
  // own listing cannot be read by that user and is passed over.
  EXPECT_NE(dir.Read("FILES/A"), kListing);
  ExpectOwner(dir, "FILES/A", kBoardUser, kBoardGroup, 0660);
  EXPECT_EQ(dir.Read("FILES/SECRET"), kListing);
  EXPECT_FALSE(dir.Exists("FILES/SECRET.BAK"));
  ExpectOwner(dir, "FILES/SECRET", 0, 0, 0600);
  // Everything the run made is the board user's.
  for (const char* made : {"FILES/TRELK", "FILES/TRELK/A.TKL", "BBS/BULLETIN.TXT",
                           "BBS/ALLFILES.TXT", "BBS/TRELK.LCK", "FILES/HEAD.BAK"}) {
    EXPECT_EQ(OwnerOf(dir.Path(made)).uid, kBoardUser) << made;
  }
}

TEST(RunUser, NamedUserAndRootKeptOnPurpose) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: --user switches users";
  {
    // --user names the user the run works as, whatever owns the board.
    TempDir dir;
    WriteBoard(dir);
    // A board open to every user, but for one listing of the board's own.
    for (const auto& entry : stdfs::recursive_directory_iterator(dir.path())) {
      if (entry.path().filename() == "OTHER" || entry.path().filename() == "SECRET") continue;
      stdfs::permissions(
          entry.path(), entry.is_directory() ? stdfs::perms::all : static_cast<stdfs::perms>(0666));
    }
    stdfs::permissions(dir.path(), stdfs::perms::all);
    Own(dir.Path("FILES/A"), kBoardUser, kBoardGroup, 0600);
    const auto result = RunTrelk(dir, {"--user", "daemon"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(dir.Read("FILES/A"), kListing) << "daemon cannot read the board's 0600 listing";
    EXPECT_NE(dir.Read("FILES/OTHER"), kListing) << "daemon's own listing is rewritten";
  }
  {
    const TempDir dir;
    WriteBoard(dir);
    const auto result = RunTrelk(dir, {"--user", "no-such-user-here"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("no-such-user-here"), std::string::npos) << result.err;
    EXPECT_FALSE(dir.Exists("BBS/TRELK.LCK")) << "nothing is touched";
  }
}

TEST(RunUser, KeptAsRootEveryFileKeepsItsOwnerAndModeAndNewFilesTakeTheirDirectorys) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: files of other users";
  TempDir dir;
  WriteBoard(dir);
  const auto result = RunTrelk(dir, {"--user", "root"});
  ASSERT_EQ(result.exit_status, 0) << result.err;

  // Replaced files keep owner, group and mode, whoever owned them.
  for (const char* name : {"FILES/A", "FILES/SECRET", "FILES/OTHER"}) {
    EXPECT_NE(dir.Read(name), kListing) << name << " was rewritten";
  }
  ExpectOwner(dir, "FILES/A", kBoardUser, kBoardGroup, 0660);
  ExpectOwner(dir, "FILES/SECRET", 0, 0, 0600);
  ExpectOwner(dir, "FILES/OTHER", kOtherUser, kOtherGroup, 0640);
  ExpectOwner(dir, "BBS/ALLFILES.TXT", kBoardUser, kBoardGroup, 0640);
  // A backup copy keeps the listing's mode and owner, never more open.
  EXPECT_EQ(dir.Read("FILES/HEAD.BAK"), kNoFileLines);
  ExpectOwner(dir, "FILES/HEAD.BAK", kBoardUser, kBoardGroup, 0600);
  // New files and folders take the owner and group of their directory.
  for (const char* made : {"FILES/TRELK", "FILES/TRELK/A.TKL", "FILES/TRELK/OTHER.TKL",
                           "BBS/BULLETIN.TXT", "BBS/TRELK.LCK"}) {
    ExpectOwner(dir, made, kBoardUser, kBoardGroup, 0);
  }
}

}  // namespace
}  // namespace trelk
