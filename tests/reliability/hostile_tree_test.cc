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

#include <algorithm>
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

using test_support::ConferenceValues;
using test_support::ConfigValues;
using test_support::CrLf;
using test_support::DirValues;
using test_support::ListingLine;
using test_support::TempDir;
namespace stdfs = std::filesystem;

// RootRows expects messages that spell out both this number and the name nobody, so the host's
// user table has to map 65534 to that name, and a new value here means new texts there.
constexpr uid_t kBoardUser = 65534;  // nobody: the board's own user here
constexpr gid_t kBoardGroup = 65534;

// Two heading lines come before the file lines. The row with three spellings expects a rewritten
// listing to lose both and to start with its include line instead, so a change to this text
// changes that expectation too.
const std::string kListingA =
    CrLf({"  Files of A", "  ==========", ListingLine("ONE.ZIP", "1000", "03-01-94", "One"),
          ListingLine("TWO.ZIP", "2000", "03-02-94", "Two")});
// This text serves for FILES/B, for FILES/C and for the FILES.LST that one root row puts behind a
// link.
const std::string kListingB =
    CrLf({"  Files of B", ListingLine("THREE.ZIP", "3000", "03-03-94", "Three")});
const std::string kUpload = CrLf({"  Uploads", ListingLine("NEW.ZIP", "10", "03-04-94", "New")});

// The settings a row may vary; the defaults give a board whose run completes. A row overrides one
// field to make an output's name fall on an input, or one file be named more than once.
struct BoardSettings {
  // A name without a drive or folder is taken from the directory the run starts in, so the rows
  // look for this one at BBS/BULLETIN.TXT.
  std::string bulletin_path = "BULLETIN.TXT";
  std::string dir_list_out = "C:\\BBS\\MAINDIRS.TXT";
  // The run writes a header file under this name with .TKL added: FILES/UPLOAD gives
  // FILES/UPLOAD.TKL. One row uses that to make the header's name meet the conference table.
  std::string upload_path = "C:\\FILES\\UPLOAD";
  std::string second_name = "Second";  // conference 2 ("Y", its own listing)
  std::vector<DirValues> dirs = {{"C:\\FILES\\A", "Directory A"}, {"C:\\FILES\\B", "Directory B"}};
};

// Drive C: is the tree's root; the run starts in C:\BBS. Conference 1 lists
// FILES\A and FILES\B; conference 2 ("Y") lists FILES\C.
void WriteBoard(const TempDir& dir, const BoardSettings& board = {}) {
  // The outputs are switched on so that the names the rows occupy are really written. Backups must
  // be kept as well, because the checks prove that a rewritten listing was not lost by reading its
  // .BAK.
  ConfigValues config;
  config.display_path = "C:\\DISPLAY\\";
  config.bulletin_path = board.bulletin_path;
  config.make_bulletin = 'Y';
  config.make_dir_list = 'Y';
  config.make_all_files = 'Y';
  config.recent_uploads = 'Y';
  config.keep_backups = 'Y';
  dir.Write("BBS/TRELK.CNF", test_support::ConfigRecordBytes(config));
  // The table is the two records one after the other. Their order matters: CONF.TKL below holds
  // one letter for each, X for the first and Y for the second.
  dir.Write("BBS/CNAMES.TKL",
            test_support::ConferenceRecordBytes(ConferenceValues{
                "Main Board", board.upload_path, "", board.dir_list_out, "C:\\BBS\\DIRS1.LST"}) +
                test_support::ConferenceRecordBytes(ConferenceValues{
                    board.second_name, "", "", "C:\\BBS\\SECDIRS.TXT", "C:\\BBS\\DIRS2.LST"}));
  dir.Write("BBS/CONF.TKL", "XY");
  dir.Write("BBS/DIRS1.LST", test_support::DirListFileBytes(board.dirs));
  dir.Write("BBS/DIRS2.LST", test_support::DirListFileBytes({{"C:\\FILES\\C", "Directory C"}}));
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
  // The first of the Rows links nine output names, each to a file of its own from V1 to V9, so a
  // difference in the snapshot tells which link was written through.
  for (int i = 1; i <= 9; ++i) dir.Write("OUTSIDE/V" + std::to_string(i), "precious\n");
  dir.MakeDir("OUTSIDE/DIR");
}

// Every entry under root: relative path -> what it is and holds, and its
// owner, group and mode.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  // Each entry gets two keys, its name for kind and content and its name with " owner" for ids and
  // mode, so a bare chown or chmod shows up as a difference too. Times are not recorded. The root
  // directory itself is not among the entries the iterator yields.
  std::map<std::string, std::string> tree;
  for (const auto& entry : stdfs::recursive_directory_iterator(root)) {
    const std::string name = stdfs::relative(entry.path(), root).generic_string();
    // Taken with lstat so that a link is recorded with its own owner and not its target's.
    struct stat st {};
    ::lstat(entry.path().c_str(), &st);
    // The mode is printed in decimal: a 0644 file of the board's user reads "65534:65534 420". The
    // mask 07777 keeps the sticky and set-id bits and drops the file type.
    tree[name + " owner"] = std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " " +
                            std::to_string(st.st_mode & 07777);
    // Links have to be tested first, since is_regular_file follows them and would record the
    // target's text as if it stood here.
    if (entry.is_symlink()) {
      tree[name] = "link:" + stdfs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      tree[name] = "file:" + test_support::ReadHostFile(entry.path().string());
    } else {
      // A FIFO ends up here and is never opened; reading one would block until some process opened
      // it for writing.
      tree[name] = entry.is_directory() ? "dir" : "special";
    }
  }
  return tree;
}

// Puts a link in place of whatever file the board had at name. The target is made an absolute path
// inside the temporary tree.
void Link(const TempDir& dir, const std::string& target, const std::string& name) {
  // create_symlink fails on a name that is taken, so the old entry goes first. Removing a name
  // that does not exist is no error, and removing a link leaves its target alone.
  stdfs::remove(dir.Path(name));
  // Some names lie in folders that only a run would make, such as FILES/TRELK/A.TKL.
  stdfs::create_directories(stdfs::path(dir.Path(name)).parent_path());
  stdfs::create_symlink(dir.Path(target), dir.Path(name));
}

// Opening a FIFO for reading normally waits for a writer, and none ever comes here. A run that
// opens it without care therefore hangs, which HostileTree notices by the time taken.
void Fifo(const TempDir& dir, const std::string& name) {
  stdfs::remove(dir.Path(name));
  ASSERT_EQ(::mkfifo(dir.Path(name).c_str(), 0666), 0) << name;
}

// The board, but not OUTSIDE, belongs to the board's user.
void GiveBoardAway(const TempDir& dir) {
  // The iterator below yields only what is inside the tree, so its root has to be changed
  // separately.
  ASSERT_EQ(::chown(dir.path().c_str(), kBoardUser, kBoardGroup), 0);
  for (const auto& entry : stdfs::recursive_directory_iterator(dir.path())) {
    const std::string name = stdfs::relative(entry.path(), dir.path()).generic_string();
    // The prefix test skips the folder and its contents alike. They must stay root's, or the run
    // could change them with the board user's own rights.
    if (name.rfind("OUTSIDE", 0) == 0) continue;
    // lchown changes the link itself. With chown, a planted link to OUTSIDE/V1 would hand V1 to
    // the board's user.
    ASSERT_EQ(::lchown(entry.path().c_str(), kBoardUser, kBoardGroup), 0) << name;
  }
}

bool IsLink(const TempDir& dir, const std::string& name) {
  return stdfs::is_symlink(dir.Path(name));
}

// One hostile tree and its expected end. HostileTree writes the board with these settings, applies
// make, runs the program and compares; make and check may be null where a row needs nothing beyond
// the common steps.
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
  // An unchanged listing needs no backup, so a run that stopped early passes here without one.
  // Only once the text differs must the .BAK hold the old bytes exactly.
  if (now == text) return;
  EXPECT_EQ(dir.Read(name + ".BAK"), text) << name << " changed without its backup";
}

// The fields stand in the order name, make, board, exit status, report, check, options. The
// lambdas capture completes by value because they outlive this function.
std::vector<Row> Rows() {
  // Shows that directory A was really worked through: its backup is the old text, and the listing
  // starts with its include line. Here rfind with position 0 serves as a test for a prefix.
  const auto completes = [](const TempDir& dir) {
    EXPECT_EQ(dir.Read("FILES/A.BAK"), kListingA);
    EXPECT_EQ(dir.Read("FILES/A").rfind("%C:\\FILES\\TRELK\\A.TKL\r\n", 0), 0u);
  };
  BoardSettings twice;
  // All three paths lead to FILES/A: the second through .. and a single dot, the third only if
  // letter case is ignored. The run has to see one listing in them and rewrite it once.
  twice.dirs = {{"C:\\FILES\\A", "Directory A"},
                {"C:\\BBS\\..\\FILES\\.\\A", "A again"},
                {"c:\\files\\a", "A in small letters"}};
  // The next settings each aim an output at a file the run also reads. Such a run must stop with
  // code 64 and leave the input as it was.
  BoardSettings bulletin_on_listing;
  bulletin_on_listing.bulletin_path = "C:\\FILES\\B";
  BoardSettings dir_list_on_listing;
  dir_list_on_listing.dir_list_out = "C:\\FILES\\A";
  BoardSettings header_on_table;
  // The header of this upload listing would be C:\BBS\CNAMES.TKL, the conference table itself. The
  // row also writes BBS/CNAMES, so that an upload listing exists under this name.
  header_on_table.upload_path = "C:\\BBS\\CNAMES";
  BoardSettings own_listing_on_listing;
  own_listing_on_listing.second_name = "A";  // its own listing would be A, A.NDX, A.TXT in BBS
  return {
      {"symbolic links at every output name",
       [](const TempDir& dir) {
         // WriteBoard has made neither these outputs nor the folder FILES/TRELK, so each link
         // stands at a name the run would otherwise create.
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
         // Reads FILES/A.BAK by its text, which is why that name is missing from the list below;
         // the OUTSIDE snapshot shows whether V8 or any other target was written through its link.
         completes(dir);
         for (const char* name : {"BBS/BULLETIN.TXT", "BBS/MAINDIRS.TXT", "BBS/ALLFILES.TXT",
                                  "BBS/TRELK.LCK", "FILES/TRELK/A.TKL", "FILES/UPLOAD.TKL"}) {
           // Both checks are needed: is_regular_file follows links, so a link to OUTSIDE/V1 would
           // satisfy the second check alone.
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
         // The run passes over the FIFO and goes on to the next directory. B's backup proves that
         // it went on, and the lack of A.BAK that nothing was made for A.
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
         // The backup must still be the original. Working through the file a second time under
         // another spelling would back up the already rewritten listing over it.
         EXPECT_EQ(dir.Read("FILES/A.BAK"), kListingA);
         const std::string listing = dir.Read("FILES/A");
         // One include line, no headings and each file line once: the three entries in the
         // directory list left the mark of a single rewrite.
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
         // Conference 2 is named A here, so its own text listing would be BBS/A.TXT. The row makes
         // that same file a directory the conference lists, and it has to survive.
         dir.Write("BBS/A.TXT", kListingA);
         dir.Write("BBS/DIRS2.LST",
                   test_support::DirListFileBytes({{"C:\\BBS\\A.TXT", "A listing in BBS"}}));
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
         // The name must now hold a file of its own. Had the summary been written through the
         // link, the name would still be one and OUTSIDE/V1 would have changed.
         EXPECT_FALSE(IsLink(dir, "BBS/RUN.JSON"));
         EXPECT_EQ(dir.Read("BBS/RUN.JSON").rfind("{", 0), 0u);
       },
       {"--summary", "RUN.JSON"}},
  };
}

// The parameter is true for the run with --user root and false for the default choice of user.
class HostileTree : public ::testing::TestWithParam<bool> {};

TEST_P(HostileTree, NothingOutsideChangesAndNothingOfTheBoardIsLost) {
  // Giving files to another user takes root's rights, so without them the rows cannot be set up at
  // all.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the rows give the board to another user";
  const bool stay_root = GetParam();
  // Each row gets a fresh tree, so nothing that one run leaves behind can influence the next.
  for (const Row& row : Rows()) {
    SCOPED_TRACE(std::string(row.name) + (stay_root ? " (--user root)" : " (as the board)"));
    TempDir dir;
    WriteBoard(dir, row.board);
    WriteOutside(dir);
    // Runs before the ownership change so that the links and FIFOs it plants belong to the board's
    // user like the rest of the board. TheRunWorksAsTheUserWhoseTreeItIs does this the other way
    // round.
    if (row.make) row.make(dir);
    GiveBoardAway(dir);
    const auto outside = Snapshot(dir.Path("OUTSIDE"));

    // These are arguments to timeout: a run that hangs, on a FIFO say, is killed after 20 seconds
    // and cannot hold up the suite.
    std::vector<std::string> args = {"-s", "KILL", "20", test_support::BuiltProgram("trelk")};
    args.insert(args.end(), row.options.begin(), row.options.end());
    args.insert(args.end(), {"--drive", "C:=" + dir.path()});
    if (stay_root) args.insert(args.end(), {"--user", "root"});
    const auto began = std::chrono::steady_clock::now();
    const auto result = test_support::RunProgram("/usr/bin/timeout", args, dir.Path("BBS"));
    const auto took = std::chrono::steady_clock::now() - began;

    // The limit lies below the 20 seconds of timeout, so a run that waits for 12 seconds and then
    // ends by itself fails here too.
    EXPECT_LT(took, std::chrono::seconds(10)) << "the run waited";
    EXPECT_EQ(result.exit_status, row.exit_status) << result.out << result.err;
    if (*row.report != '\0') {
      // The abort report is looked for on standard error, and only for the part that tells the
      // rows apart, such as a file name or "Error  64" with its two blanks.
      EXPECT_NE(result.err.find(row.report), std::string::npos) << result.err;
    }
    EXPECT_EQ(Snapshot(dir.Path("OUTSIDE")), outside) << "something outside the board changed";
    // Checked after every row, aborted or complete: the four listings are either as written or
    // have their old text in the backup.
    ExpectNothingLost(dir, "FILES/A", kListingA);
    ExpectNothingLost(dir, "FILES/B", kListingB);
    ExpectNothingLost(dir, "FILES/C", kListingB);
    ExpectNothingLost(dir, "FILES/UPLOAD", kUpload);
    if (row.check) row.check(dir);
  }
}

// The names replace the default numbering by index, so a failing case reads Runs/HostileTree and
// so on, ending in /AsTheBoard or /StayingRoot. gtest accepts only letters, digits and underscores
// in them.
INSTANTIATE_TEST_SUITE_P(Runs, HostileTree, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "StayingRoot" : "AsTheBoard";
                         });

// Rows of what root's own choice of user must get right before the run
// opens anything: whose the main directory (or a site's folder) is when a
// link on its way belongs to the board's user, which group a board of an
// owner without an entry gets, and the site built from such a tree.
struct RootRow {
  // Unlike Row, this one names its program, arguments, working directory and environment, because
  // who owns the way to the board and how the run is told of it are what varies. Its make runs
  // after the board was given away and so sets the final ownership.
  const char* name;
  // After the board is written and given away; may run programs itself.
  std::function<void(const TempDir&)> make;
  const char* program;                                           // "trelk" or "trelk-view"
  std::function<std::vector<std::string>(const TempDir&)> args;  // after --drive C:=<tree>
  const char* cwd;                                               // in the tree
  // Entries of the form NAME=value; the first "<tree>" in each is replaced by the temporary
  // directory's path, which is not known when the row is built.
  std::vector<std::string> environment;
  int exit_status;
  std::function<void(const TempDir&, const test_support::ProgramResult&)> check;
  bool into_closed_pipe = false;  // standard output a pipe whose reader is gone
  bool untouched = false;         // nothing of the whole tree changes (the run stopped first)
};

// Runs the program after it with standard output a pipe that nobody reads,
// SIGPIPE as a program normally starts with it.
constexpr const char* kClosedPipe =
    "import os, signal, sys\n"
    "signal.signal(signal.SIGPIPE, signal.SIG_DFL)\n"
    "r, w = os.pipe()\n"
    "os.close(r)\n"
    "os.dup2(w, 1)\n"
    "os.execv(sys.argv[1], sys.argv[1:])\n";

// Differs from kBoardUser so that the row using it cannot take its group from the user table.
constexpr uid_t kNoEntryUser = 4242;  // a uid without a passwd entry

// Reports a link's own data, not its target's.
struct stat LstatOf(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st;
}

// A link owned by the board's user.
void BoardLink(const TempDir& dir, const std::string& target, const std::string& name) {
  Link(dir, target, name);
  // The link's owner is what these rows are about; the target in OUTSIDE or ROOTS has to stay
  // root's, hence lchown.
  ASSERT_EQ(::lchown(dir.Path(name).c_str(), kBoardUser, kBoardGroup), 0) << name;
}

// Every file under a folder, read whole, in one string.
std::string AllText(const std::string& root) {
  // The order of the files is not fixed, which does not matter for a search for one phrase. Linked
  // files are read through their links, so a link to the secret file would count as published too.
  std::string text;
  for (const auto& entry : stdfs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) text += test_support::ReadHostFile(entry.path().string());
  }
  return text;
}

// BBS moved to a folder of root's and the board's user's link put in its
// place (at BBS, or at TOP on the way to TOP/BBS); the Bulletin goes
// through that user's link LNK to OUTSIDE.
void RootBoardBehindLink(const TempDir& dir, const std::string& link) {
  ConfigValues config;
  // LNK becomes a link to OUTSIDE below, so a run that wrote this Bulletin with root's rights
  // would change OUTSIDE/V1, and the snapshot would show it.
  config.bulletin_path = "C:\\LNK\\V1";
  config.make_bulletin = 'Y';
  dir.Write("BBS/TRELK.CNF", test_support::ConfigRecordBytes(config));
  stdfs::create_directories(dir.Path("ROOTS"));
  stdfs::rename(dir.Path("BBS"), dir.Path("ROOTS/BBS"));
  // The moved files still belong to the board's user from GiveBoardAway. They must be root's, or
  // the run could rightly work on them as that user.
  for (const auto& entry : stdfs::recursive_directory_iterator(dir.Path("ROOTS"))) {
    ASSERT_EQ(::lchown(entry.path().c_str(), 0, 0), 0);
  }
  ASSERT_EQ(::chown(dir.Path("ROOTS").c_str(), 0, 0), 0);
  // For "BBS" the link leads straight to the moved folder. For "TOP" it leads to the folder above,
  // and the board is reached as TOP/BBS, so the link is only a part of the way.
  BoardLink(dir, link == "BBS" ? "ROOTS/BBS" : "ROOTS", link);
  BoardLink(dir, "OUTSIDE", "LNK");
}

// The board taken back by root (the main directory, FILES and the rest),
// but for what each row gives the board's user.
void TakeBoardBack(const TempDir& dir) {
  // Takes everything in the tree, OUTSIDE included. Rows call it before GiveAway or BoardLink,
  // since a later call would undo what those give the board's user.
  ASSERT_EQ(::chown(dir.path().c_str(), 0, 0), 0);
  for (const auto& entry : stdfs::recursive_directory_iterator(dir.path())) {
    ASSERT_EQ(::lchown(entry.path().c_str(), 0, 0), 0);
  }
}

// Changes just the one entry. The files inside a folder given away stay root's, but its new owner
// can replace names in it.
void GiveAway(const TempDir& dir, const std::string& name) {
  ASSERT_EQ(::lchown(dir.Path(name).c_str(), kBoardUser, kBoardGroup), 0) << name;
}

BoardSettings BulletinIn(const std::string& path) {
  BoardSettings board;
  board.bulletin_path = path;
  return board;
}

// A file of root's that only root may read.
void Secret(const TempDir& dir) {
  // Lies in OUTSIDE, so the snapshot also covers its text and its 0600 mode.
  dir.Write("OUTSIDE/SECRET", "root's secret words\n");
  ASSERT_EQ(::chmod(dir.Path("OUTSIDE/SECRET").c_str(), 0600), 0);
}

std::vector<RootRow> RootRows() {
  const auto no_args = [](const TempDir&) { return std::vector<std::string>{}; };
  // Stopped before anything was touched, with one line naming the folder.
  const auto stops_at = [](const std::string& folder, const std::string& advice) {
    // Both arguments are plain pieces of text to be found anywhere in the message, in either
    // order; one row passes the part about the way to the board as the advice. The remaining
    // checks demand exactly one line that starts with the program's name.
    return [folder, advice](const TempDir&, const test_support::ProgramResult& result) {
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
      EXPECT_EQ(result.err.rfind("trelk: ", 0), 0u) << result.err;
      EXPECT_NE(result.err.find(folder), std::string::npos) << result.err;
      EXPECT_NE(result.err.find(advice), std::string::npos) << result.err;
      EXPECT_NE(result.err.find("; nothing was touched\n"), std::string::npos) << result.err;
    };
  };
  // The backup shows that the run went through, and the owner of ALLFILES.TXT that it was still
  // root when it wrote.
  const auto completes_as_root = [](const TempDir& dir, const test_support::ProgramResult& result) {
    EXPECT_EQ(dir.Read("FILES/A.BAK"), kListingA) << result.err;
    EXPECT_EQ(LstatOf(dir.Path("BBS/ALLFILES.TXT")).st_uid, 0u);
  };
  const auto board_dir = [](const std::string& path) {
    return [path](const TempDir& dir) {
      return std::vector<std::string>{"--board", dir.Path(path)};
    };
  };
  const auto works_as_nobody = [](const TempDir& dir, const test_support::ProgramResult&) {
    // The board's user cannot write root's folder: nothing was made there.
    EXPECT_FALSE(dir.Exists("ROOTS/BBS/TRELK.LCK"));
    EXPECT_FALSE(dir.Exists("ROOTS/BBS/BULLETIN.TXT"));
  };
  const auto site = [](const std::vector<std::string>& more) {
    return [more](const TempDir& dir) {
      std::vector<std::string> args = {"--site", dir.Path("WWW/site")};
      args.insert(args.end(), more.begin(), more.end());
      return args;
    };
  };
  // A run of the board's user, then the board's text includes a file of
  // root's that only root may read, through a link of the board's user.
  const auto run_then_secret = [](const TempDir& dir) {
    // The outputs have to exist before the site is built, and DISPLAY/DIRHEAD is still an ordinary
    // file during this run.
    const auto run = test_support::RunProgram(test_support::BuiltProgram("trelk"),
                                              {"--drive", "C:=" + dir.path()}, dir.Path("BBS"));
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // The row depends on this include line. Without it the site would never look at DIRHEAD, and
    // the check for the secret words would pass without proving anything.
    ASSERT_NE(dir.Read("BBS/MAINDIRS.TXT").find("%C:\\DISPLAY\\DIRHEAD"), std::string::npos);
    dir.Write("OUTSIDE/SECRET", "root's secret words\n");
    ASSERT_EQ(::chmod(dir.Path("OUTSIDE/SECRET").c_str(), 0600), 0);
    BoardLink(dir, "OUTSIDE/SECRET", "DISPLAY/DIRHEAD");
    // The program under test builds into WWW as the board's user, so that user must own the
    // folder.
    stdfs::create_directories(dir.Path("WWW"));
    ASSERT_EQ(::chown(dir.Path("WWW").c_str(), kBoardUser, kBoardGroup), 0);
  };
  const auto secret_unpublished = [](const TempDir& dir,
                                     const test_support::ProgramResult& result) {
    // Checked first because a build that made no pages would also contain no secret words.
    EXPECT_TRUE(dir.Exists("WWW/site/index.html")) << result.err;
    EXPECT_EQ(AllText(dir.Path("WWW")).find("secret words"), std::string::npos)
        << "root's file was published";
  };
  // A build killed earlier left its folder, with links to root's folder
  // and file inside: they go, what they lead to stays.
  const auto leftover = [run_then_secret](const TempDir& dir) {
    run_then_secret(dir);
    stdfs::create_directories(dir.Path("WWW/.site.trelk-site-new/deep"));
    dir.Write("WWW/.site.trelk-site-new/deep/page.html", "old\n");
    // Three shapes of leftover: a folder link at the top, another one level down and a link to a
    // file. The removal has to take each link away without going through it.
    BoardLink(dir, "OUTSIDE/DIR", "WWW/.site.trelk-site-new/sub");
    BoardLink(dir, "OUTSIDE/DIR", "WWW/.site.trelk-site-new/deep/sub");
    BoardLink(dir, "OUTSIDE/V2", "WWW/.site.trelk-site-new/V2");
    // Gives the linked folder something to lose: a removal that followed either sub link would
    // delete KEEP, and the OUTSIDE snapshot, taken after this, would differ.
    dir.Write("OUTSIDE/DIR/KEEP", "kept\n");
    for (const auto& entry : stdfs::recursive_directory_iterator(dir.Path("WWW"))) {
      ASSERT_EQ(::lchown(entry.path().c_str(), kBoardUser, kBoardGroup), 0);
    }
  };
  const auto leftover_gone = [](const TempDir& dir, const test_support::ProgramResult& result) {
    EXPECT_TRUE(dir.Exists("WWW/site/index.html")) << result.err;
    // symlink_status looks at the name itself, so a dangling link left there would still count as
    // present.
    EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(dir.Path("WWW/.site.trelk-site-new"))));
  };
  return {
      {"a main directory that is a link of the board's user to a folder of root's",
       [](const TempDir& dir) { RootBoardBehindLink(dir, "BBS"); },
       "trelk",
       board_dir("BBS"),
       "",
       {},
       1,
       works_as_nobody},
      {"a link of the board's user on the way to the main directory",
       [](const TempDir& dir) { RootBoardBehindLink(dir, "TOP"); },
       "trelk",
       board_dir("TOP/BBS"),
       "",
       {},
       1,
       works_as_nobody},
      {"the main directory entered through a link of the board's user, as cron's cd does",
       [](const TempDir& dir) { RootBoardBehindLink(dir, "BBS"); },
       "trelk",
       [](const TempDir&) { return std::vector<std::string>{}; },
       "BBS",
       {"PWD=<tree>/BBS"},
       1,
       works_as_nobody},
      {"a board of a user without an entry and of group 0",
       [](const TempDir& dir) {
         // Overrides GiveBoardAway with an owner of no name and with group 0. OUTSIDE is left out
         // so that it stays root's own.
         for (const auto& entry : stdfs::recursive_directory_iterator(dir.path())) {
           if (stdfs::relative(entry.path(), dir.path()).generic_string().rfind("OUTSIDE", 0) == 0)
             continue;
           ASSERT_EQ(::lchown(entry.path().c_str(), kNoEntryUser, 0), 0);
         }
         ASSERT_EQ(::chown(dir.path().c_str(), kNoEntryUser, 0), 0);
       },
       "trelk",
       [](const TempDir&) { return std::vector<std::string>{}; },
       "BBS",
       {},
       0,
       [](const TempDir& dir, const test_support::ProgramResult&) {
         const struct stat made = LstatOf(dir.Path("BBS/BULLETIN.TXT"));
         EXPECT_EQ(made.st_uid, kNoEntryUser);
         // The group is compared only with 0, since the row does not fix which other group is
         // used. The next line then wants that same group on an output in another folder.
         EXPECT_NE(made.st_gid, 0u) << "the run kept group 0";
         EXPECT_EQ(LstatOf(dir.Path("FILES/TRELK/A.TKL")).st_gid, made.st_gid);
       }},
      {"a site built from a board whose include line is a link to a root 0600 file",
       run_then_secret,
       "trelk-view",
       site({}),
       "BBS",
       {},
       0,
       secret_unpublished},
      {"a site's leftover folder holding links to root's folder and file",
       leftover,
       "trelk-view",
       site({}),
       "BBS",
       {},
       0,
       leftover_gone},
      {"standard output a pipe that nobody reads (--stats)",
       nullptr,
       "trelk",
       [](const TempDir&) { return std::vector<std::string>{"--stats"}; },
       "BBS",
       {},
       4,
       [](const TempDir& dir, const test_support::ProgramResult& result) {
         // Only the printing fails, with status 4. The board's outputs must be complete by then,
         // as the next two checks show.
         EXPECT_EQ(result.err, "trelk: cannot write standard output: Broken pipe\n");
         EXPECT_EQ(dir.Read("FILES/A.BAK"), kListingA) << "the run did not complete";
         EXPECT_TRUE(dir.Exists("BBS/ALLFILES.TXT"));
       },
       true},
      {"trelk-view --html into a pipe that nobody reads",
       nullptr,
       "trelk-view",
       [](const TempDir& dir) {
         return std::vector<std::string>{"--html", dir.Path("FILES/A")};
       },
       "BBS",
       {},
       1,
       [](const TempDir&, const test_support::ProgramResult& result) {
         EXPECT_EQ(result.err, "trelk-view: cannot write standard output: Broken pipe\n");
       },
       true},
      {"a root-owned main directory with FILES/ owned by nobody",
       [](const TempDir& dir) {
         TakeBoardBack(dir);
         GiveAway(dir, "FILES");
       },
       "trelk",
       no_args,
       "BBS",
       {},
       1,
       stops_at("/FILES is owned by nobody (uid 65534)", "run with --user nobody"),
       false,
       true},
      {"a root-owned board whose FILES/GAMES is a link of nobody's to a folder of root's",
       [](const TempDir& dir) {
         // Everything is root's again except the one link. The directory's path runs through that
         // link, so the message has to name FILES/GAMES and not the listing behind it.
         TakeBoardBack(dir);
         dir.Write("OUTSIDE/DIR/FILES.LST", kListingB);
         BoardLink(dir, "OUTSIDE/DIR", "FILES/GAMES");
         dir.Write("BBS/DIRS1.LST",
                   test_support::DirListFileBytes({{"C:\\FILES\\A", "Directory A"},
                                                   {"C:\\FILES\\GAMES\\FILES.LST", "Games"}}));
       },
       "trelk",
       no_args,
       "BBS",
       {},
       1,
       stops_at("/FILES/GAMES (on the way to ",
                "is a link owned by nobody (uid 65534): a run as root would write where nobody "
                "can plant links; run with --user nobody"),
       false,
       true},
      {"a listing linked to a root 0600 file in a folder of nobody's",
       [](const TempDir& dir) {
         // FILES/A is itself a link here, but the expected message names the folder FILES, which
         // is the same complaint as in the row with no link at all.
         TakeBoardBack(dir);
         Secret(dir);
         GiveAway(dir, "FILES");
         BoardLink(dir, "OUTSIDE/SECRET", "FILES/A");
       },
       "trelk",
       no_args,
       "BBS",
       {},
       1,
       stops_at("/FILES is owned by nobody (uid 65534)", "run with --user nobody"),
       false,
       true},
      {"NEWFILES.TKL and NEWFILES.END linked to a root 0600 file, with --new-files",
       [](const TempDir& dir) {
         TakeBoardBack(dir);
         Secret(dir);
         BoardLink(dir, "OUTSIDE/SECRET", "BBS/NEWFILES.TKL");
         BoardLink(dir, "OUTSIDE/SECRET", "BBS/NEWFILES.END");
       },
       "trelk",
       [](const TempDir&) {
         return std::vector<std::string>{"--new-files", "30"};
       },
       "BBS",
       {},
       1,
       stops_at("/BBS/NEWFILES.TKL is a link owned by nobody (uid 65534)",
                "run with --user nobody"),
       false,
       true},
      {"a root-owned board with a folder writable by its group",
       [](const TempDir& dir) {
         TakeBoardBack(dir);
         // Owner and group are both root here; the group's right to write is enough to stop the
         // run, whoever is in that group.
         ASSERT_EQ(::chmod(dir.Path("FILES").c_str(), 0775), 0);
       },
       "trelk",
       no_args,
       "BBS",
       {},
       1,
       stops_at("/FILES is owned by root (uid 0) and writable by its group root (gid 0)",
                "run with --user and the board's user, or --user root"),
       false,
       true},
      {"a root-owned board under a folder writable by every user, as /tmp but not sticky",
       [](const TempDir& dir) {
         TakeBoardBack(dir);
         ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
       },
       "trelk",
       no_args,
       "BBS",
       {},
       1,
       stops_at(" is owned by root (uid 0) and writable by every user", "(on the way to "),
       false,
       true},
      {"a root-owned board whose Bulletin goes into a sticky folder writable by every user",
       [](const TempDir& dir) {
         // The sticky folder here is one the run writes into, and that stops it. A later row makes
         // the tree's root sticky, where it only lies on the way to the board, and that run
         // completes.
         TakeBoardBack(dir);
         dir.MakeDir("SHARED");
         ASSERT_EQ(::chmod(dir.Path("SHARED").c_str(), 01777), 0);
         // Written again after TakeBoardBack, by this root process, so the board stays root's
         // while its Bulletin now goes to SHARED.
         WriteBoard(dir, BulletinIn("C:\\SHARED\\BULLETIN.TXT"));
       },
       "trelk",
       no_args,
       "BBS",
       {},
       1,
       stops_at("/SHARED is owned by root (uid 0) and writable by every user (sticky",
                "--user root to work as root anyway"),
       false,
       true},
      {"a root-owned board with FILES/ nobody's, run with --user root",
       [](const TempDir& dir) {
         // The same tree as in the row that stops at FILES; only the explicit --user root makes
         // this run go ahead.
         TakeBoardBack(dir);
         GiveAway(dir, "FILES");
       },
       "trelk",
       [](const TempDir&) {
         return std::vector<std::string>{"--user", "root"};
       },
       "BBS",
       {},
       0,
       completes_as_root},
      {"a clean root-owned board under a sticky folder of root's",
       [](const TempDir& dir) {
         TakeBoardBack(dir);
         ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
       },
       "trelk",
       no_args,
       "BBS",
       {},
       0,
       completes_as_root},
      {"a site's leftover folder holding links, removed as root (--user root)",
       leftover,
       "trelk-view",
       site({"--user", "root"}),
       "BBS",
       {},
       0,
       leftover_gone},
  };
}

TEST(HostileTreeAsRoot, TheRunWorksAsTheUserWhoseTreeItIs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the rows give the board to another user";
  for (const RootRow& row : RootRows()) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    WriteBoard(dir);
    WriteOutside(dir);
    // Comes before make, which then sets up the owners its row needs; in the opposite order this
    // would wipe them out.
    GiveBoardAway(dir);
    if (row.make) row.make(dir);
    // An ASSERT inside make or its helpers leaves only that function. Without this check the
    // program would run on a half-built tree.
    if (::testing::Test::HasFatalFailure()) return;
    // Both snapshots follow make, which may itself write to OUTSIDE, run a program or change
    // owners.
    const auto outside = Snapshot(dir.Path("OUTSIDE"));
    const auto tree = Snapshot(dir.path());

    std::vector<std::string> args = {"-s", "KILL", "20"};
    // Python stands between timeout and the program: it points standard output at the dead pipe
    // and then replaces itself with the program, whose path and arguments follow the script.
    if (row.into_closed_pipe) args.insert(args.end(), {"/usr/bin/python3", "-c", kClosedPipe});
    args.insert(args.end(),
                {test_support::BuiltProgram(row.program), "--drive", "C:=" + dir.path()});
    const std::vector<std::string> more = row.args(dir);
    args.insert(args.end(), more.begin(), more.end());
    test_support::ProgramSetup setup;
    // Copied, not referenced, because the replacement below edits the text while the row is const.
    // The 6 is the length of "<tree>".
    for (std::string change : row.environment) {
      if (const std::size_t at = change.find("<tree>"); at != std::string::npos) {
        change.replace(at, 6, dir.path());
      }
      setup.environment.push_back(change);
    }
    const auto result =
        test_support::RunProgram("/usr/bin/timeout", args, dir.Path(row.cwd), setup);
    EXPECT_EQ(result.exit_status, row.exit_status) << result.out << result.err;
    // A write to a pipe without a reader kills a process under the default SIGPIPE, which
    // kClosedPipe restores, so those rows also prove that the program turns this into an error
    // message.
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(Snapshot(dir.Path("OUTSIDE")), outside) << "something outside the board changed";
    if (row.untouched) {
      // The whole tree is compared with owners and modes, so even a lock file made and left behind
      // would show as a new entry.
      EXPECT_EQ(Snapshot(dir.path()), tree) << "the run touched the tree";
    }
    if (row.check) row.check(dir, result);
  }
}

}  // namespace
}  // namespace trelk
