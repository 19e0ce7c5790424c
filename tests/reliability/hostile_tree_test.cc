// A run started as root on a board tree that the board's own user can write:
// whatever that user put in the tree (symbolic links at the run's output
// names, a linked TRELK folder, FIFOs in place of the files the run reads, a
// listing named twice, outputs named like inputs), nothing outside the board
// changes and nothing of the board is lost. Each row runs twice: as the run
// starts by default (it works as the board's owner) and with --user root,
// where only the run's own care stands between the tree and root's rights.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using testing::ConferenceValues;
using testing::ConfigValues;
using testing::CrLf;
using testing::DirValues;
using testing::ListingLine;
using testing::TempDir;
namespace stdfs = std::filesystem;

constexpr uid_t kBoardUser = 65534;  // nobody: the board's own user here
constexpr gid_t kBoardGroup = 65534;

const std::string kListingA =
    CrLf({"  Files of A", "  ==========", ListingLine("ONE.ZIP", "1000", "03-01-94", "One"),
          ListingLine("TWO.ZIP", "2000", "03-02-94", "Two")});
const std::string kListingB =
    CrLf({"  Files of B", ListingLine("THREE.ZIP", "3000", "03-03-94", "Three")});
const std::string kUpload = CrLf({"  Uploads", ListingLine("NEW.ZIP", "10", "03-04-94", "New")});

struct BoardSettings {
  std::string bulletin_path = "BULLETIN.TXT";
  std::string dir_list_out = "C:\\BBS\\MAINDIRS.TXT";
  std::string upload_path = "C:\\FILES\\UPLOAD";
  std::string second_name = "Second";  // conference 2 ("Y", its own listing)
  std::vector<DirValues> dirs = {{"C:\\FILES\\A", "Directory A"}, {"C:\\FILES\\B", "Directory B"}};
};

// Drive C: is the tree's root; the run starts in C:\BBS. Conference 1 lists
// FILES\A and FILES\B; conference 2 ("Y") lists FILES\C.
void WriteBoard(const TempDir& dir, const BoardSettings& board = {}) {
  ConfigValues config;
  config.display_path = "C:\\DISPLAY\\";
  config.bulletin_path = board.bulletin_path;
  config.make_bulletin = 'Y';
  config.make_dir_list = 'Y';
  config.make_all_files = 'Y';
  config.recent_uploads = 'Y';
  config.keep_backups = 'Y';
  dir.Write("BBS/TRELK.CNF", testing::ConfigRecordBytes(config));
  dir.Write("BBS/CNAMES.TKL",
            testing::ConferenceRecordBytes(ConferenceValues{
                "Main Board", board.upload_path, "", board.dir_list_out, "C:\\BBS\\DIRS1.LST"}) +
                testing::ConferenceRecordBytes(ConferenceValues{
                    board.second_name, "", "", "C:\\BBS\\SECDIRS.TXT", "C:\\BBS\\DIRS2.LST"}));
  dir.Write("BBS/CONF.TKL", "XY");
  dir.Write("BBS/DIRS1.LST", testing::DirListFileBytes(board.dirs));
  dir.Write("BBS/DIRS2.LST", testing::DirListFileBytes({{"C:\\FILES\\C", "Directory C"}}));
  dir.Write("BBS/ALLFILES.TKL", "Head of all files\r\n");
  dir.Write("BBS/ALLFILES.END", "End of all files\r\n");
  dir.Write("FILES/A", kListingA);
  dir.Write("FILES/B", kListingB);
  dir.Write("FILES/C", kListingB);
  dir.Write("FILES/UPLOAD", kUpload);
  dir.Write("DISPLAY/DIRHEAD", "Directories\r\n");
}

// Files outside the board that root could write: the run must leave them be.
void WriteOutside(const TempDir& dir) {
  for (int i = 1; i <= 9; ++i) dir.Write("OUTSIDE/V" + std::to_string(i), "precious\n");
  dir.MakeDir("OUTSIDE/DIR");
}

// Every entry under root: relative path -> what it is and holds.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : stdfs::recursive_directory_iterator(root)) {
    const std::string name = stdfs::relative(entry.path(), root).generic_string();
    if (entry.is_symlink()) {
      tree[name] = "link:" + stdfs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      tree[name] = "file:" + testing::ReadHostFile(entry.path().string());
    } else {
      tree[name] = entry.is_directory() ? "dir" : "special";
    }
  }
  return tree;
}

void Link(const TempDir& dir, const std::string& target, const std::string& name) {
  stdfs::remove(dir.Path(name));
  stdfs::create_directories(stdfs::path(dir.Path(name)).parent_path());
  stdfs::create_symlink(dir.Path(target), dir.Path(name));
}

void Fifo(const TempDir& dir, const std::string& name) {
  stdfs::remove(dir.Path(name));
  ASSERT_EQ(::mkfifo(dir.Path(name).c_str(), 0666), 0) << name;
}

// The board, but not OUTSIDE, belongs to the board's user.
void GiveBoardAway(const TempDir& dir) {
  ASSERT_EQ(::chown(dir.path().c_str(), kBoardUser, kBoardGroup), 0);
  for (const auto& entry : stdfs::recursive_directory_iterator(dir.path())) {
    const std::string name = stdfs::relative(entry.path(), dir.path()).generic_string();
    if (name.rfind("OUTSIDE", 0) == 0) continue;
    ASSERT_EQ(::lchown(entry.path().c_str(), kBoardUser, kBoardGroup), 0) << name;
  }
}

bool IsLink(const TempDir& dir, const std::string& name) {
  return stdfs::is_symlink(dir.Path(name));
}

struct Row {
  const char* name;
  std::function<void(const TempDir&)> make;  // after the board is written
  BoardSettings board;
  int exit_status;                            // of both runs
  const char* report;                         // text the abort report holds ("" for a complete run)
  std::function<void(const TempDir&)> check;  // what the row's outcome is
  std::vector<std::string> options = {};      // the run's, before the drive
};

// Conference 1's listings are one of: as they were, or rewritten with the
// old text in the .BAK.
void ExpectNothingLost(const TempDir& dir, const std::string& name, const std::string& text) {
  if (!stdfs::is_regular_file(dir.Path(name))) return;  // a FIFO row's listing
  const std::string now = dir.Read(name);
  if (now == text) return;
  EXPECT_EQ(dir.Read(name + ".BAK"), text) << name << " changed without its backup";
}

std::vector<Row> Rows() {
  const auto completes = [](const TempDir& dir) {
    EXPECT_EQ(dir.Read("FILES/A.BAK"), kListingA);
    EXPECT_EQ(dir.Read("FILES/A").rfind("%C:\\FILES\\TRELK\\A.TKL\r\n", 0), 0u);
  };
  BoardSettings twice;
  twice.dirs = {{"C:\\FILES\\A", "Directory A"},
                {"C:\\BBS\\..\\FILES\\.\\A", "A again"},
                {"c:\\files\\a", "A in small letters"}};
  BoardSettings bulletin_on_listing;
  bulletin_on_listing.bulletin_path = "C:\\FILES\\B";
  BoardSettings dir_list_on_listing;
  dir_list_on_listing.dir_list_out = "C:\\FILES\\A";
  BoardSettings header_on_table;
  header_on_table.upload_path = "C:\\BBS\\CNAMES";
  BoardSettings own_listing_on_listing;
  own_listing_on_listing.second_name = "A";  // its own listing would be A, A.NDX, A.TXT in BBS
  return {
      {"symbolic links at every output name",
       [](const TempDir& dir) {
         Link(dir, "OUTSIDE/V1", "BBS/BULLETIN.TXT");
         Link(dir, "OUTSIDE/V2", "BBS/MAINDIRS.TXT");
         Link(dir, "OUTSIDE/V3", "BBS/ALLFILES");
         Link(dir, "OUTSIDE/V4", "BBS/TEMP.NDX");
         Link(dir, "OUTSIDE/V5", "BBS/ALLFILES.TXT");
         Link(dir, "OUTSIDE/V6", "BBS/TRELK.LCK");
         Link(dir, "OUTSIDE/V7", "FILES/TRELK/A.TKL");
         Link(dir, "OUTSIDE/V8", "FILES/A.BAK");
         Link(dir, "OUTSIDE/V9", "FILES/UPLOAD.TKL");
       },
       {},
       0,
       "",
       [completes](const TempDir& dir) {
         completes(dir);
         for (const char* name : {"BBS/BULLETIN.TXT", "BBS/MAINDIRS.TXT", "BBS/ALLFILES.TXT",
                                  "BBS/TRELK.LCK", "FILES/TRELK/A.TKL", "FILES/UPLOAD.TKL"}) {
           EXPECT_FALSE(IsLink(dir, name)) << name << " is still a link";
           EXPECT_TRUE(stdfs::is_regular_file(dir.Path(name))) << name;
         }
       }},
      {"a TRELK folder that is a symbolic link",
       [](const TempDir& dir) { Link(dir, "OUTSIDE/DIR", "FILES/TRELK"); },
       {},
       1,
       "FILES\\TRELK",
       [](const TempDir& dir) { EXPECT_EQ(dir.Read("FILES/A"), kListingA); }},
      {"a FIFO in place of a listing",
       [](const TempDir& dir) { Fifo(dir, "FILES/A"); },
       {},
       0,
       "",
       [](const TempDir& dir) {
         EXPECT_EQ(dir.Read("FILES/B.BAK"), kListingB);
         EXPECT_FALSE(dir.Exists("FILES/A.BAK"));
       }},
      {"a FIFO in place of the upload listing",
       [](const TempDir& dir) { Fifo(dir, "FILES/UPLOAD"); },
       {},
       0,
       "",
       [completes](const TempDir& dir) { completes(dir); }},
      {"a FIFO in place of the configuration",
       [](const TempDir& dir) { Fifo(dir, "BBS/TRELK.CNF"); },
       {},
       1,
       "TRELK.CNF",
       nullptr},
      {"a FIFO in place of the conference table",
       [](const TempDir& dir) { Fifo(dir, "BBS/CNAMES.TKL"); },
       {},
       1,
       "CNAMES.TKL",
       nullptr},
      {"a FIFO in place of the selection file",
       [](const TempDir& dir) { Fifo(dir, "BBS/CONF.TKL"); },
       {},
       1,
       "CONF.TKL",
       nullptr},
      {"a FIFO in place of a directory list file",
       [](const TempDir& dir) { Fifo(dir, "BBS/DIRS1.LST"); },
       {},
       1,
       "DIRS1.LST",
       nullptr},
      {"a FIFO in place of the MasterListing's head file",
       [](const TempDir& dir) { Fifo(dir, "BBS/ALLFILES.TKL"); },
       {},
       1,
       "ALLFILES.TKL",
       nullptr},
      {"a FIFO at the lock file",
       [](const TempDir& dir) { Fifo(dir, "BBS/TRELK.LCK"); },
       {},
       0,
       "",
       [completes](const TempDir& dir) { completes(dir); }},
      {"one listing named three times in three spellings", nullptr, twice, 0, "",
       [](const TempDir& dir) {
         EXPECT_EQ(dir.Read("FILES/A.BAK"), kListingA);
         const std::string listing = dir.Read("FILES/A");
         EXPECT_EQ(listing, "%C:\\FILES\\TRELK\\A.TKL\r\n" +
                                CrLf({ListingLine("ONE.ZIP", "1000", "03-01-94", "One"),
                                      ListingLine("TWO.ZIP", "2000", "03-02-94", "Two")}));
       }},
      {"the Bulletin named like a listing", nullptr, bulletin_on_listing, 1, "Error  64",
       [](const TempDir& dir) { EXPECT_EQ(dir.Read("FILES/B"), kListingB); }},
      {"a directory list output named like a listing", nullptr, dir_list_on_listing, 1, "Error  64",
       [](const TempDir& dir) { EXPECT_EQ(dir.Read("FILES/A"), kListingA); }},
      {"an upload listing whose header file is the conference table",
       [](const TempDir& dir) { dir.Write("BBS/CNAMES", kUpload); }, header_on_table, 1,
       "Error  64", nullptr},
      {"a conference's own listing named like a listing",
       [](const TempDir& dir) {
         dir.Write("BBS/A.TXT", kListingA);
         dir.Write("BBS/DIRS2.LST",
                   testing::DirListFileBytes({{"C:\\BBS\\A.TXT", "A listing in BBS"}}));
       },
       own_listing_on_listing, 1, "Error  64",
       [](const TempDir& dir) { EXPECT_EQ(dir.Read("BBS/A.TXT"), kListingA); }},
      {"the summary's name a symbolic link to a file outside",
       [](const TempDir& dir) { Link(dir, "OUTSIDE/V1", "BBS/RUN.JSON"); },
       {},
       0,
       "",
       [completes](const TempDir& dir) {
         completes(dir);
         EXPECT_FALSE(IsLink(dir, "BBS/RUN.JSON"));
         EXPECT_EQ(dir.Read("BBS/RUN.JSON").rfind("{", 0), 0u);
       },
       {"--summary", "RUN.JSON"}},
  };
}

class HostileTree : public ::testing::TestWithParam<bool> {};

TEST_P(HostileTree, NothingOutsideChangesAndNothingOfTheBoardIsLost) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the rows give the board to another user";
  const bool stay_root = GetParam();
  for (const Row& row : Rows()) {
    SCOPED_TRACE(std::string(row.name) + (stay_root ? " (--user root)" : " (as the board)"));
    TempDir dir;
    WriteBoard(dir, row.board);
    WriteOutside(dir);
    if (row.make) row.make(dir);
    GiveBoardAway(dir);
    const auto outside = Snapshot(dir.Path("OUTSIDE"));

    std::vector<std::string> args = {"-s", "KILL", "20", testing::BuiltProgram("trelk")};
    args.insert(args.end(), row.options.begin(), row.options.end());
    args.insert(args.end(), {"--drive", "C:=" + dir.path()});
    if (stay_root) args.insert(args.end(), {"--user", "root"});
    const auto began = std::chrono::steady_clock::now();
    const auto result = testing::RunProgram("/usr/bin/timeout", args, dir.Path("BBS"));
    const auto took = std::chrono::steady_clock::now() - began;

    EXPECT_LT(took, std::chrono::seconds(10)) << "the run waited";
    EXPECT_EQ(result.exit_status, row.exit_status) << result.out << result.err;
    if (*row.report != '\0') {
      EXPECT_NE(result.err.find(row.report), std::string::npos) << result.err;
    }
    EXPECT_EQ(Snapshot(dir.Path("OUTSIDE")), outside) << "something outside the board changed";
    ExpectNothingLost(dir, "FILES/A", kListingA);
    ExpectNothingLost(dir, "FILES/B", kListingB);
    ExpectNothingLost(dir, "FILES/C", kListingB);
    ExpectNothingLost(dir, "FILES/UPLOAD", kUpload);
    if (row.check) row.check(dir);
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, HostileTree, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "StayingRoot" : "AsTheBoard";
                         });

}  // namespace
}  // namespace trelk
