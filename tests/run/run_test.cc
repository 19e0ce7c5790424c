// The run as a whole: file names, the configuration probe, the record files,
// the MasterListing join, the closing and the abort report.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/board.h"
#include "support/board_run.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::BoardRun;
using test_support::ConferenceValues;
using test_support::ConfigValues;
using test_support::CrLf;
using test_support::DirValues;
using test_support::TempDir;

// The spaces at both ends belong to the line. A completed run is compared with it as the whole of
// its final lines, so a lost space or a second line fails the test.
const std::string kClosing = " Thank you for using TRELK v:3.55 ";

TEST(Run, MissingOrEmptyConfigurationReportsCodeZeroAndTouchesNothing) {
  for (bool empty : {false, true}) {
    // Each round gets its own directory and BoardRun, so the file checks at the end see only what
    // this round left.
    TempDir dir;
    if (empty) dir.Write("TRELK.CNF", "");
    BoardRun run;
    test_support::RunBoardIn(dir, run);
    EXPECT_EQ(run.status, 1);
    ASSERT_TRUE(run.output.failed);
    // Asserted rather than expected, because the checks below read lines by zero-based index up to
    // 9.
    ASSERT_EQ(run.output.final_lines.size(), 10u);
    EXPECT_EQ(run.report_line(0), "Program has aborted abnormally.  The following data was found!");
    EXPECT_EQ(run.report_line(2), "Configuration file :TRELK.CNF");
    // No directory had been taken up yet, so the label stands with nothing after its colon.
    EXPECT_EQ(run.report_line(5), "I was currently processing :");
    EXPECT_EQ(run.report_line(6), "Which had a backup file called :");
    // Line 8 says why.
    EXPECT_EQ(run.report_line(7), "I had also opened this file :TRELK.CNF (" +
                                      dir.Path("TRELK.CNF") + ") - " +
                                      (empty ? "is empty" : "No such file or directory"));
    EXPECT_EQ(run.report_line(9), "Error  0  occured");
    // With a readable configuration a run creates these two tables empty when they are missing, so
    // their absence shows that it stopped before that step.
    EXPECT_FALSE(dir.Exists("CNAMES.TKL"));
    EXPECT_FALSE(dir.Exists("CONF.TKL"));
    EXPECT_FALSE(dir.Exists("TRELK.LCK"));
  }
}

TEST(Run, SuffixSelectsItsOwnFiles) {
  TempDir dir;
  ConfigValues config;
  config.make_all_files = 'Y';
  dir.Write("TRELKWEST.CNF", test_support::ConfigRecordBytes(config));
  BoardRun run;
  // The word is trimmed and put in upper case before it goes into the file names: "  west "
  // selects TRELKWEST.CNF and CONFWEST.TKL.
  test_support::RunBoardIn(dir, run, "  west ");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(dir.Exists("CONFWEST.TKL"));
  EXPECT_FALSE(dir.Exists("CONF.TKL"));
  // TRELKWEST.CNF is still in the directory, but "east" does not fall back to it: the run fails
  // and names the file it looked for.
  BoardRun missing;
  test_support::RunBoardIn(dir, missing, "east");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.report_line(2), "Configuration file :TRELKEAST.CNF");
}

// A missing selection file and conference table are created empty; the
// Bulletin head is still written and the MasterListing still joined from the
// operator's files and an empty body.
TEST(Run, MissingSelectionFileStillWritesBulletinAndMasterListing) {
  TempDir dir;
  ConfigValues config;
  config.make_bulletin = 'Y';
  config.make_all_files = 'Y';
  dir.Write("TRELK.CNF", test_support::ConfigRecordBytes(config));
  dir.Write("ALLFILES.TKL", "HEAD\r\n");
  dir.Write("ALLFILES.END", "END\r\n");
  BoardRun run;
  test_support::RunBoardIn(dir, run);
  // The report lines are evaluated only when the assertion fails. A completed run has a single
  // final line, so index 7 or 9 would not exist then.
  ASSERT_EQ(run.status, 0) << run.report_line(7) << run.report_line(9);
  EXPECT_EQ(run.output.final_lines, std::vector<std::string>{kClosing});
  EXPECT_EQ(dir.Read("CONF.TKL"), "");
  EXPECT_EQ(dir.Read("CNAMES.TKL"), "");
  // The operator's head comes first and the operator's end last. With no conference selected,
  // nothing stands between them.
  EXPECT_EQ(dir.Read("ALLFILES.TXT"), "HEAD\r\nEND\r\n");
  // The body and the index are working files of the join and must be gone once ALLFILES.TXT is
  // made.
  EXPECT_FALSE(dir.Exists("ALLFILES"));
  EXPECT_FALSE(dir.Exists("TEMP.NDX"));
  const std::string bulletin = dir.Read("BULLETIN.TXT");
  EXPECT_NE(bulletin.find("Total Files      Total KBytes\r\n"), std::string::npos);
}

// The body and index left by a stopped run are not taken over: they would
// put a cut-off copy of its directories in front of this run's.
TEST(Run, MasterListingJoinHonoursCtrlZAndDropsLeftoversOfAStoppedRun) {
  TempDir dir;
  ConfigValues config;
  config.make_all_files = 'Y';
  dir.Write("TRELK.CNF", test_support::ConfigRecordBytes(config));
  // The length is given so that the string holds exactly 11 bytes: 6 for HEAD and its line end, 1
  // for Ctrl-Z, 4 for JUNK. The hex escape ends at J, which is no hex digit. The join takes the
  // text up to Ctrl-Z only.
  dir.Write("ALLFILES.TKL", std::string("HEAD\r\n\x1AJUNK", 11));
  dir.Write("TEMP.NDX", "OLD INDEX\r\n");
  dir.Write("ALLFILES", "OLD BODY\r\n");
  // An earlier master listing is replaced, not appended to: its line must not show up in the
  // result.
  dir.Write("ALLFILES.TXT", "PREVIOUS\r\n");
  BoardRun run;
  test_support::RunBoardIn(dir, run);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(dir.Read("ALLFILES.TXT"), "HEAD\r\n");
}

TEST(Run, WithoutMakeAllFilesAnOldMasterListingStays) {
  TempDir dir;
  dir.Write("TRELK.CNF", test_support::ConfigRecordBytes(ConfigValues{}));
  dir.Write("ALLFILES.TXT", "PREVIOUS\r\n");
  // The join test expects a leftover index to be dropped. Here no master listing is made, so the
  // same file must keep its bytes.
  dir.Write("TEMP.NDX", "KEEP\r\n");
  BoardRun run;
  test_support::RunBoardIn(dir, run);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(dir.Read("ALLFILES.TXT"), "PREVIOUS\r\n");
  EXPECT_EQ(dir.Read("TEMP.NDX"), "KEEP\r\n");
  EXPECT_FALSE(dir.Exists("ALLFILES"));
}

TEST(Run, FailureBeforeTheFirstDirectoryReportsItsCode) {
  TempDir dir;
  ConfigValues config;
  config.make_bulletin = 'Y';
  // The folder NOWHERE is never created, so the Bulletin cannot be made. That gives error 76,
  // where a missing configuration gives 0.
  config.bulletin_path = "NOWHERE\\BULLETIN.TXT";
  dir.Write("TRELK.CNF", test_support::ConfigRecordBytes(config));
  BoardRun run;
  test_support::RunBoardIn(dir, run);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.report_line(5), "I was currently processing :");
  EXPECT_EQ(run.report_line(6), "Which had a backup file called :");
  EXPECT_NE(run.report_line(7).find("NOWHERE\\BULLETIN.TXT"), std::string::npos);
  EXPECT_EQ(run.report_line(9), "Error  76  occured");
  // The table's name is reported with the board's directory in front, as a host path.
  EXPECT_EQ(run.report_line(3), "Path to Cnames:" + dir.Path("CNAMES.TKL"));
}

TEST(Run, SelectionBytesOtherThanUpperCaseXAndYPassConferencesOver) {
  TempDir dir;
  ConfigValues config;
  config.make_dir_list = 'Y';
  dir.Write("TRELK.CNF", test_support::ConfigRecordBytes(config));
  std::string table;
  for (int k = 1; k <= 5; ++k) {
    const std::string n = std::to_string(k);
    table += test_support::ConferenceRecordBytes(
        ConferenceValues{"CONF" + n, "", "", "DIRS" + n + ".TXT", "LIST" + n + ".DIR"});
    // The list file exists but is empty, so a selected conference finishes without any directory
    // to work on, and its DIRS file alone shows that it was processed.
    dir.Write("LIST" + n + ".DIR", "");
  }
  dir.Write("CNAMES.TKL", table);
  // The byte at position n decides on conference n: x, y and the blank pass over 1, 3 and 4, while
  // X and Y select 2 and 5.
  dir.Write("CONF.TKL", "xXy Y");
  BoardRun run;
  test_support::RunBoardIn(dir, run);
  ASSERT_EQ(run.status, 0);
  EXPECT_FALSE(dir.Exists("DIRS1.TXT"));
  EXPECT_TRUE(dir.Exists("DIRS2.TXT"));
  EXPECT_FALSE(dir.Exists("DIRS3.TXT"));
  EXPECT_FALSE(dir.Exists("DIRS4.TXT"));
  EXPECT_TRUE(dir.Exists("DIRS5.TXT"));
}

// The built program: plain mode when stdout is not a terminal.
TEST(Program, PlainModeClosingLineOnStdoutAndExitStatusZero) {
  TempDir dir;
  dir.Write("TRELK.CNF", test_support::ConfigRecordBytes(ConfigValues{}));
  const auto result = test_support::RunProgram(test_support::BuiltProgram("trelk"), {}, dir.path());
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_NE(result.out.find("Thank you for using TRELK v:3.55"), std::string::npos) << result.out;
  // An escape byte would mean terminal control sequences in the captured text.
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(result.err, "");
}

TEST(Program, AbortReportOnStderrAndExitStatusOne) {
  TempDir dir;
  // The directory is empty, so the run stops at the missing configuration, and the whole report
  // goes to stderr.
  const auto result = test_support::RunProgram(test_support::BuiltProgram("trelk"), {}, dir.path());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("Program has aborted abnormally."), std::string::npos);
  EXPECT_NE(result.err.find("Error  0  occured"), std::string::npos);
}

TEST(Program, QuietRunPrintsNothing) {
  TempDir dir;
  dir.Write("TRELK.CNF", test_support::ConfigRecordBytes(ConfigValues{}));
  const auto result =
      test_support::RunProgram(test_support::BuiltProgram("trelk"), {"--quiet"}, dir.path());
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
}

TEST(Program, UsageErrorsTouchNothing) {
  TempDir dir;
  // One option is unknown, the other names a drive without the directory it stands for.
  for (const char* bad : {"--bogus", "--drive=C"}) {
    const auto result =
        test_support::RunProgram(test_support::BuiltProgram("trelk"), {bad}, dir.path());
    EXPECT_EQ(result.exit_status, 2) << bad;
    EXPECT_NE(result.err.find("trelk:"), std::string::npos);
    // A usage error is told in a single line, unlike the abort report, and has exit status 2 where
    // an aborted run has 1.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
  }
  const auto help =
      test_support::RunProgram(test_support::BuiltProgram("trelk"), {"--help"}, dir.path());
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_NE(help.out.find("Usage: trelk"), std::string::npos);
}

}  // namespace
}  // namespace trelk
