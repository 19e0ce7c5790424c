// Whole runs that stop as a conference begins, and "Y" conferences whose
// listing base names differ only in letter case, seen through every file
// the run leaves on the board.
//
// A conference opens its directory list file, then creates its
// DirectoryListFile, then writes its title into the Bulletin, then opens its
// listing's body and index. When the directory list file cannot be opened or
// the DirectoryListFile cannot be created, the conference has written
// nothing: the board is left as a run that stops just before that conference
// leaves it. The reference for that is the same board whose directory list file is
// a FIFO, which stops the run as soon as the conference's pass looks at it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/board_run.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::BoardRun;
using test_support::ConferenceValues;
using test_support::ConfigValues;
using test_support::CrLf;
using test_support::Escaped;
using test_support::ListingLine;
using test_support::TempDir;

namespace stdfs = std::filesystem;

// Every entry under the board: a regular file's bytes, else its kind.
std::map<std::string, std::string> Tree(const TempDir& dir, const std::string& left_out = "") {
  std::map<std::string, std::string> tree;
  for (const auto& entry : stdfs::recursive_directory_iterator(dir.path())) {
    const std::string name = stdfs::relative(entry.path(), dir.path()).generic_string();
    if (name == left_out) continue;
    if (entry.is_regular_file()) {
      tree[name] = Escaped(test_support::ReadHostFile(entry.path().string()));
    } else {
      tree[name] = entry.is_directory() ? "<dir>" : "<special>";
    }
  }
  return tree;
}

std::vector<std::string> Names(const std::map<std::string, std::string>& tree) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : tree) names.push_back(name);
  return names;
}

// Two conferences of one directory each, every output on: conference 1
// "MAIN BOARD" and conference 2 "SALES", either of which may be the one
// whose DirectoryListFile is bad.
void WriteTwoConferenceBoard(const TempDir& dir, int bad_conference, const std::string& bad_path,
                             char flag) {
  ConfigValues config;
  config.make_bulletin = 'Y';
  config.make_dir_list = 'Y';
  config.make_all_files = 'Y';
  dir.Write("TRELK.CNF", test_support::ConfigRecordBytes(config));
  dir.Write("CONF.TKL", bad_conference == 1 ? std::string{flag, 'X'} : std::string{'X', flag});
  dir.Write("CNAMES.TKL",
            test_support::ConferenceRecordBytes(
                {"MAIN BOARD", "", "", bad_conference == 1 ? bad_path : "DIRS1.TXT", "DIRS1.DIR"}) +
                test_support::ConferenceRecordBytes(
                    {"SALES", "", "", bad_conference == 2 ? bad_path : "DIRS2.TXT", "DIRS2.DIR"}));
  dir.Write("DIRS1.DIR", test_support::DirListFileBytes({{"FILES\\DIR1", "Utilities"}}));
  dir.Write("DIRS2.DIR", test_support::DirListFileBytes({{"FILES\\DIR2", "Orders"}}));
  dir.Write("FILES/DIR1", CrLf({ListingLine("PKZIP.EXE", "42166", "07-04-91", "archiver")}));
  dir.Write("FILES/DIR2", CrLf({ListingLine("ORDER.TXT", "100", "01-01-91", "form")}));
  dir.Write("SALES.TKL", "SALES HEAD\r\n");
  // What an earlier run left: a stopped run must leave each as it is.
  dir.Write("SALES.TXT", "last night's listing\r\n");
  dir.Write("DIRS2.TXT", "last night's directory list\r\n");
}

// The board's disk, where the last opening of one file for reading (the
// conference pass's, after the run's checks) fails.
class UnreadableDisk : public test_support::BoardDisk {
 public:
  UnreadableDisk(std::string directory, std::string host_path, int fail_at)
      : BoardDisk(std::move(directory)), host_path_(std::move(host_path)), fail_at_(fail_at) {}
  using Disk::Open;
  int Open(const std::string& host_path, OpenMode mode, int* fd, FileInfo* info) override {
    if (host_path == host_path_ && mode == OpenMode::kRead && ++opened == fail_at_) return EACCES;
    return BoardDisk::Open(host_path, mode, fd, info);
  }
  int opened = 0;

 private:
  std::string host_path_;
  int fail_at_;
};

// The run on a board whose directory list file cannot be opened as its
// conference's pass begins.
void RunWithUnreadable(const TempDir& dir, const std::string& name, BoardRun& run) {
  FixedClock clock(test_support::TestMoment());
  int opens = 0;
  {
    TempDir copy;
    for (const auto& entry : stdfs::recursive_directory_iterator(dir.path())) {
      const std::string relative = stdfs::relative(entry.path(), dir.path()).generic_string();
      if (entry.is_regular_file()) copy.Write(relative, dir.Read(relative));
    }
    UnreadableDisk clean(copy.path(), copy.Path(name), 0);
    BoardRun clean_run;
    RunBoard(RunOptions{}, clean, clock, clean_run.output, nullptr);
    ASSERT_EQ(clean_run.report_line(9), "");
    opens = clean.opened;
  }
  UnreadableDisk failing(dir.path(), dir.Path(name), opens);
  run.status = RunBoard(RunOptions{}, failing, clock, run.output, nullptr);
}

TEST(ConferenceStartRun, FilesThatCannotBeOpenedStopTheConferenceBeforeItWrites) {
  struct Case {
    const char* what;
    std::string path;  // the DirectoryListFile
    int conference;    // whose it is
    char flag;
    const char* error;
    bool unreadable = false;  // its directory list file cannot be opened instead
  };
  const std::vector<Case> cases = {
      {"blank, conference 1, X", "", 1, 'X', "Error  64  occured"},
      {"blank, conference 1, Y (run as X)", "", 1, 'Y', "Error  64  occured"},
      {"blank, conference 2, X", "", 2, 'X', "Error  64  occured"},
      {"blank, conference 2, Y", "", 2, 'Y', "Error  64  occured"},
      {"in a missing folder, conference 1, X", "NOWHERE\\DIRS.TXT", 1, 'X', "Error  76  occured"},
      {"in a missing folder, conference 1, Y", "NOWHERE\\DIRS.TXT", 1, 'Y', "Error  76  occured"},
      {"in a missing folder, conference 2, X", "NOWHERE\\DIRS.TXT", 2, 'X', "Error  76  occured"},
      {"in a missing folder, conference 2, Y", "NOWHERE\\DIRS.TXT", 2, 'Y', "Error  76  occured"},
      {"directory list unreadable, conference 1, X", "DIRS1.TXT", 1, 'X', "Error  70  occured",
       true},
      {"directory list unreadable, conference 2, Y", "DIRS2.TXT", 2, 'Y', "Error  70  occured",
       true},
  };
  for (const Case& c : cases) {
    const std::string dir_list = c.conference == 1 ? "DIRS1.DIR" : "DIRS2.DIR";
    TempDir stopped;
    WriteTwoConferenceBoard(stopped, c.conference, c.path, c.flag);
    BoardRun run;
    if (c.unreadable) {
      ASSERT_NO_FATAL_FAILURE(RunWithUnreadable(stopped, dir_list, run)) << c.what;
    } else {
      test_support::RunBoardIn(stopped, run);
    }
    EXPECT_EQ(run.report_line(9), c.error) << c.what;

    // The same board, stopped as the pass first looks at that conference.
    TempDir reference;
    WriteTwoConferenceBoard(reference, c.conference, c.path, c.flag);
    stdfs::remove(reference.Path(dir_list));
    ASSERT_EQ(::mkfifo(reference.Path(dir_list).c_str(), 0666), 0);
    BoardRun reference_run;
    test_support::RunBoardIn(reference, reference_run);
    ASSERT_EQ(reference_run.report_line(9), "Error  75  occured") << c.what;

    const auto left = Tree(stopped, dir_list);
    const auto expected = Tree(reference, dir_list);
    EXPECT_EQ(Names(left), Names(expected)) << c.what;
    EXPECT_EQ(left, expected) << c.what;
    // Not a comparison of two empty boards: the earlier conference's
    // output is there (its directory list; the master listing's parts go
    // with the stopped run).
    if (c.conference == 2) {
      ASSERT_EQ(left.count("DIRS1.TXT"), 1u) << c.what;
      EXPECT_NE(left.at("DIRS1.TXT").find("Utilities"), std::string::npos) << c.what;
      EXPECT_EQ(left.count("TEMP.NDX"), 0u) << c.what;
    }
    EXPECT_EQ(stopped.Read("SALES.TXT"), "last night's listing\r\n") << c.what;
  }
}

// "Y" conferences whose names give base names differing only in case: each
// later one's listing replaces the earlier one's under the name already on
// the board, and its body and index are the same files as the earlier one's.
TEST(ConferenceStartRun, ListingBaseNamesDifferingInCaseAreOneListing) {
  struct Case {
    const char* what;
    std::vector<std::string> names;  // conferences 2, 3, ...
    bool stop_in_last;               // the last conference's HeaderFile cannot be written
  };
  const std::vector<Case> cases = {
      {"two spellings", {"MAIN BOARD", "main files"}, false},
      {"three spellings", {"MAIN BOARD", "main files", "Main Room"}, false},
      {"two spellings, the run stopped", {"MAIN BOARD", "main files"}, true},
      {"three spellings, the run stopped", {"MAIN BOARD", "main files", "Main Room"}, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ConfigValues config;
    config.make_all_files = 'Y';
    dir.Write("TRELK.CNF", test_support::ConfigRecordBytes(config));
    std::string selection = " ";
    std::string table = test_support::ConferenceRecordBytes({"", "", "", "", ""});
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      const std::string n = std::to_string(i + 2);
      const bool last = i + 1 == c.names.size();
      selection += 'Y';
      table += test_support::ConferenceRecordBytes(
          {c.names[i], "", "", "DIRS" + n + ".TXT", "DIRS" + n + ".DIR"});
      dir.Write("DIRS" + n + ".DIR",
                test_support::DirListFileBytes({{"FILES\\DIR" + n, "Area " + n}}));
      dir.Write("FILES/DIR" + n,
                CrLf({ListingLine("FILE" + n + ".ZIP", "10", "01-01-91", "of conference " + n)}));
      // A folder in the HeaderFile's place stops the run in mid-pass.
      if (c.stop_in_last && last) dir.MakeDir("FILES/TRELK/DIR" + n + ".TKL");
    }
    dir.Write("CONF.TKL", selection);
    dir.Write("CNAMES.TKL", table);
    dir.Write("MAIN.TKL", "HEAD\r\n");
    BoardRun run;
    test_support::RunBoardIn(dir, run);
    EXPECT_EQ(run.report_line(9), c.stop_in_last ? "Error  75  occured" : "") << c.what;

    std::vector<std::string> main_files;
    for (const auto& entry : stdfs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      std::string upper = name;
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (upper.rfind("MAIN", 0) == 0 && upper != "MAIN.TKL") main_files.push_back(name);
    }
    std::sort(main_files.begin(), main_files.end());
    // The listing keeps the spelling of the first conference that made it;
    // a stopped run leaves none of the parts it was writing, nor their
    // temporaries.
    EXPECT_EQ(main_files, std::vector<std::string>{"MAIN.TXT"}) << c.what;
    for (const auto& entry : stdfs::directory_iterator(dir.path())) {
      EXPECT_EQ(entry.path().filename().string().find("trelk-tmp"), std::string::npos)
          << c.what << ": " << entry.path();
    }
    const std::string listing = dir.Read("MAIN.TXT");
    // The last conference that finished holds it, the stopped one nothing.
    const std::size_t holder = c.names.size() + (c.stop_in_last ? 0 : 1);
    for (std::size_t n = 2; n <= c.names.size() + 1; ++n) {
      const std::string file = "FILE" + std::to_string(n) + ".ZIP";
      EXPECT_EQ(listing.find(file) != std::string::npos, n == holder) << c.what << ": " << file;
    }
    EXPECT_EQ(listing.rfind("HEAD\r\n", 0), 0u) << c.what;
  }
}

}  // namespace
}  // namespace trelk
