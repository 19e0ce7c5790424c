// Whole runs with --new-files: NEWFILES.TXT beside every other output, which
// stays byte for byte what a run without the option writes; a listing named
// by two directories; the names the list must not take.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/board_run.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::BoardRun;
using test_support::ConfigValues;
using test_support::CrLf;
using test_support::ListingLine;
using test_support::TempDir;

// The run's date is 03-07-1994: 14 days reach back to 02-21-1994.
const std::string kUtil = ListingLine("UTIL.ZIP", "1024", "03-01-94", "New utility");
const std::string kOld = ListingLine("OLD.ZIP", "300", "01-15-91", "Old one");
const std::string kUpload = ListingLine("UPLOAD.ZIP", "100", "03-07-94", "Uploaded today");
const std::string kSecret = ListingLine("SECRET.ZIP", "10", "03-06-94", "Private");
const std::string kGame = ListingLine("GAME.ZIP", "5000", "02-21-94", "New game");
const std::string kFuture = ListingLine("FUTURE.ZIP", "7", "03-09-94", "Dated ahead");
const std::string kTool = ListingLine("TOOL.ZIP", "42", "10-10-92", "Old tool");

// Conference 1 "MAIN" names FILES\DIR1 twice (both handled in full, as the
// MasterListing holds it twice); conference 2 "GAMES" ("Y": its own listing)
// names it a third time (counted only); conference 3 "UTILS" has nothing new.
ConfigValues BoardConfig(char make_all_files) {
  ConfigValues config;
  config.make_all_files = make_all_files;
  config.make_bulletin = 'Y';
  config.make_dir_list = 'Y';
  config.recent_uploads = 'Y';
  config.private_uploads = 'Y';
  config.keep_backups = 'Y';
  return config;
}

void WriteBoard(const TempDir& dir, char make_all_files) {
  dir.Write("TRELK.CNF", test_support::ConfigRecordBytes(BoardConfig(make_all_files)));
  dir.Write("CNAMES.TKL",
            test_support::ConferenceRecordBytes(
                {"MAIN", "FILES\\UPLOADS", "FILES\\PRIVATE", "DIRS1.TXT", "MAIN.DIR"}) +
                test_support::ConferenceRecordBytes(
                    {"GAMES", "GAMEDIR\\UPLOADS", "GAMEDIR\\PRIVATE", "DIRS2.TXT", "GAMES.DIR"}) +
                test_support::ConferenceRecordBytes(
                    {"UTILS", "UTILS\\UPLOADS", "UTILS\\PRIVATE", "DIRS3.TXT", "UTILS.DIR"}));
  dir.Write("CONF.TKL", "YYX");
  dir.Write("MAIN.DIR", test_support::DirListFileBytes(
                            {{"FILES\\DIR1", "Utilities"}, {"FILES\\DIR1", "Utilities again"}}));
  dir.Write("FILES/DIR1", CrLf({"Utilities of the board", kUtil, "  for DOS", kOld, "  old"}));
  dir.Write("FILES/UPLOADS", CrLf({kUpload, kFuture}));
  dir.Write("FILES/PRIVATE", CrLf({kSecret}));
  dir.Write("GAMES.DIR", test_support::DirListFileBytes(
                             {{"GAMEDIR\\ARCADE", "Arcade"}, {"FILES\\DIR1", "Shared utilities"}}));
  dir.Write("GAMEDIR/ARCADE", CrLf({kGame, "  two players"}));
  dir.Write("UTILS.DIR", test_support::DirListFileBytes({{"UTILS\\TOOLS", "Tools"}}));
  dir.Write("UTILS/TOOLS", CrLf({kTool}));
  dir.Write("ALLFILES.TKL", "Welcome\r\n");
  dir.Write("NEWFILES.TKL", "What is new\r\n");
  dir.Write("NEWFILES.END", "That is all\r\n");
}

void RunWith(const TempDir& dir, BoardRun& run, int new_files_days,
             const std::string& summary_path = "") {
  test_support::BoardDisk disk(dir.path());
  FixedClock clock(test_support::TestMoment());
  RunOptions options;
  options.new_files_days = new_files_days;
  options.summary_path = summary_path;
  run.status = RunBoard(options, disk, clock, run.output, nullptr);
}

// Every file of the tree (the lock aside), by path relative to the top.
std::map<std::string, std::string> Files(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = std::filesystem::relative(entry.path(), dir.path()).string();
    if (relative != "TRELK.LCK")
      files[relative] = test_support::ReadHostFile(entry.path().string());
  }
  return files;
}

std::size_t Occurrences(const std::string& text, const std::string& line) {
  std::size_t count = 0;
  for (std::size_t at = text.find(line + "\r\n"); at != std::string::npos;
       at = text.find(line + "\r\n", at + 1)) {
    ++count;
  }
  return count;
}

TEST(NewFilesRun, EveryOtherOutputStaysTheSame) {
  for (const char make_all_files : {'Y', 'N'}) {
    TempDir without, with;
    WriteBoard(without, make_all_files);
    WriteBoard(with, make_all_files);
    BoardRun plain, listed;
    RunWith(without, plain, 0);
    RunWith(with, listed, 14);
    ASSERT_EQ(plain.status, 0) << plain.report_line(9);
    ASSERT_EQ(listed.status, 0) << listed.report_line(9);
    EXPECT_EQ(plain.output.final_lines, listed.output.final_lines);

    std::map<std::string, std::string> expected = Files(without);
    std::map<std::string, std::string> actual = Files(with);
    EXPECT_EQ(expected.count("NEWFILES.TXT"), 0u);
    ASSERT_EQ(actual.count("NEWFILES.TXT"), 1u) << "MakeAllFiles " << make_all_files;
    actual.erase("NEWFILES.TXT");
    ASSERT_EQ(actual.size(), expected.size()) << "MakeAllFiles " << make_all_files;
    for (const auto& [path, bytes] : expected) {
      ASSERT_EQ(actual.count(path), 1u) << path;
      EXPECT_TRUE(actual[path] == bytes) << path << " differs, MakeAllFiles " << make_all_files;
    }
  }
}

// The list holds a file as often as the MasterListing does: twice for the
// listing that conference 1 names twice, not again for conference 2, which
// only counts it. The private uploads and the dates ahead stay out.
TEST(NewFilesRun, ListingNamedByTwoDirectories) {
  TempDir dir;
  WriteBoard(dir, 'Y');
  BoardRun run;
  RunWith(dir, run, 14);
  ASSERT_EQ(run.status, 0) << run.report_line(9);
  const std::string list = dir.Read("NEWFILES.TXT");
  const std::string master = dir.Read("ALLFILES.TXT");
  EXPECT_EQ(Occurrences(master, kUtil), 2u);
  EXPECT_EQ(Occurrences(list, kUtil), 2u);
  EXPECT_EQ(Occurrences(list, "  for DOS"), 2u);
  EXPECT_EQ(Occurrences(list, kOld), 0u);
  EXPECT_EQ(Occurrences(list, kUpload), 1u);
  EXPECT_EQ(Occurrences(list, kGame), 1u);
  EXPECT_EQ(Occurrences(list, "  two players"), 1u);
  EXPECT_EQ(Occurrences(list, kSecret), 0u);
  EXPECT_EQ(Occurrences(list, kFuture), 0u);
  EXPECT_EQ(Occurrences(list, kTool), 0u);

  // The operator's head and end around it; the groups in the run's order.
  EXPECT_EQ(list.rfind("What is new\r\n", 0), 0u);
  EXPECT_TRUE(list.ends_with("That is all\r\n"));
  const std::size_t first = list.find(" Utilities@");
  const std::size_t again = list.find(" Utilities again@");
  const std::size_t uploads = list.find(" MAIN Recent Uploads@");
  const std::size_t arcade = list.find(" Arcade@");
  EXPECT_TRUE(first < again && again < uploads && uploads < arcade && arcade != std::string::npos)
      << test_support::Escaped(list);
  EXPECT_EQ(list.find("Shared utilities"), std::string::npos);
  EXPECT_EQ(list.find("Tools"), std::string::npos);
  EXPECT_NE(list.find("Files new since 02-21-1994"), std::string::npos);
  EXPECT_NE(list.find("4 new files, 7,148 bytes"), std::string::npos);
}

// The list's name must not be a file of the board: a listing named
// NEWFILES.TXT, or a "Y" conference whose own listing would be it; and no
// other output may replace the list's head or end file. The run stops before
// it writes anything; without the option the same board runs.
TEST(NewFilesRun, NameCollisionsStopTheRunFirst) {
  struct Case {
    const char* what;
    void (*change)(const TempDir&);
  };
  const Case cases[] = {
      {"a listing named NEWFILES.TXT",
       [](const TempDir& dir) {
         dir.Write("UTILS.DIR", test_support::DirListFileBytes({{"NEWFILES.TXT", "Tools"}}));
         dir.Write("NEWFILES.TXT", CrLf({kTool}));
       }},
      {"an upload listing named newfiles.txt",
       [](const TempDir& dir) {
         dir.Write("CNAMES.TKL",
                   test_support::ConferenceRecordBytes(
                       {"MAIN", "newfiles.txt", "FILES\\PRIVATE", "DIRS1.TXT", "MAIN.DIR"}));
       }},
      {"a conference named NEWFILES",
       [](const TempDir& dir) {
         std::string table = dir.Read("CNAMES.TKL");
         table.replace(
             2 * 129, 129,
             test_support::ConferenceRecordBytes(
                 {"NEWFILES", "GAMEDIR\\UPLOADS", "GAMEDIR\\PRIVATE", "DIRS2.TXT", "GAMES.DIR"}));
         dir.Write("CNAMES.TKL", table);
         dir.Write("CONF.TKL", "YYY");
       }},
      {"the Bulletin over the list's end file",
       [](const TempDir& dir) {
         ConfigValues config = BoardConfig('Y');
         config.bulletin_path = "NEWFILES.END";
         dir.Write("TRELK.CNF", test_support::ConfigRecordBytes(config));
       }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteBoard(dir, 'Y');
    c.change(dir);
    const std::string before = dir.Read("NEWFILES.TXT");
    BoardRun run;
    RunWith(dir, run, 14);
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.report_line(9), "Error  64  occured") << c.what;
    EXPECT_EQ(dir.Read("NEWFILES.TXT"), before) << c.what;
    EXPECT_FALSE(dir.Exists("ALLFILES.TXT")) << c.what;

    TempDir plain;
    WriteBoard(plain, 'Y');
    c.change(plain);
    BoardRun without;
    RunWith(plain, without, 0);
    EXPECT_EQ(without.status, 0) << c.what << ": " << without.report_line(9);
  }
}

// The run's JSON summary gives each directory whose lines the list took its
// count of new files and their bytes, and names NEWFILES.TXT among the files
// written; without the option it has neither.
TEST(NewFilesRun, SummaryGivesEachDirectorysNewFiles) {
  TempDir board, outside;
  WriteBoard(board, 'Y');
  BoardRun run;
  RunWith(board, run, 14, outside.Path("summary.json"));
  ASSERT_EQ(run.status, 0) << run.report_line(9);
  const nlohmann::json summary = nlohmann::json::parse(outside.Read("summary.json"));
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> figures;
  for (const auto& conference : summary.at("conferences")) {
    for (const auto& directory : conference.at("directories")) {
      const std::string key = std::to_string(conference.at("number").get<int>()) + " " +
                              directory.at("description").get<std::string>();
      if (directory.contains("new_files")) {
        figures[key] = {directory.at("new_files").get<std::int64_t>(),
                        directory.at("new_bytes").get<std::int64_t>()};
      }
    }
  }
  const std::map<std::string, std::pair<std::int64_t, std::int64_t>> expected = {
      {"1 Utilities", {1, 1024}},
      {"1 Utilities again", {1, 1024}},
      {"1 MAIN Recent Uploads", {1, 100}},
      {"2 Arcade", {1, 5000}},
      {"3 Tools", {0, 0}},
  };
  EXPECT_EQ(figures, expected);
  bool named = false;
  for (const auto& output : summary.at("outputs")) {
    named = named || output.at("dos_path") == "NEWFILES.TXT";
  }
  EXPECT_TRUE(named);
  // The list's own totals, as its closing box gives them.
  EXPECT_EQ(summary.at("new_files"), (nlohmann::json{{"days", 14}, {"files", 4}, {"bytes", 7148}}));
  EXPECT_NE(board.Read("NEWFILES.TXT").find("4 new files, 7,148 bytes"), std::string::npos);

  TempDir plain_board, plain_outside;
  WriteBoard(plain_board, 'Y');
  BoardRun plain;
  RunWith(plain_board, plain, 0, plain_outside.Path("summary.json"));
  ASSERT_EQ(plain.status, 0);
  EXPECT_EQ(plain_outside.Read("summary.json").find("new_files"), std::string::npos);
  EXPECT_EQ(plain_outside.Read("summary.json").find("NEWFILES.TXT"), std::string::npos);
}

}  // namespace
}  // namespace trelk
