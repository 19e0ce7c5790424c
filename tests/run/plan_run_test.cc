// The run resolves each DOS path it uses once: the sample board's look-ups
// of host paths, first run and nightly run, stay within what the board's
// files need.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include "support/board.h"
#include "support/board_run.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::TempDir;

using Tree = std::map<std::string, std::string>;

void CopySampleBoard(const TempDir& dir) {
  std::filesystem::copy(std::string(TRELK_SOURCE_DIR) + "/examples/board", dir.path(),
                        std::filesystem::copy_options::recursive);
}

Tree Snapshot(const std::string& root) {
  Tree tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      tree[std::filesystem::relative(entry.path(), root).generic_string()] =
          test_support::ReadHostFile(entry.path().string());
    }
  }
  return tree;
}

int RunSample(const TempDir& dir, RunOptions options, test_support::RecordingOutput& output) {
  test_support::BoardDisk disk(dir.Path("BBS"));
  FixedClock clock(test_support::TestMoment());
  options.drives.Set('C', dir.path());
  return RunBoard(options, disk, clock, output, nullptr);
}

std::uint64_t RunCounting(const TempDir& dir, bool staying_root = false) {
  RunOptions options;
  options.check_tree_for_root = staying_root;
  std::uint64_t lookups = 0;
  options.lookups = &lookups;
  test_support::RecordingOutput output;
  EXPECT_EQ(RunSample(dir, options, output), kExitCompleted);
  return lookups;
}

TEST(PlanRun, TheSampleBoardIsLookedUpOncePerPath) {
  TempDir dir;
  CopySampleBoard(dir);
  const std::uint64_t first = RunCounting(dir);
  const std::uint64_t nightly = RunCounting(dir);
  std::cout << "host-path look-ups on the sample board: first run " << first << ", nightly run "
            << nightly << std::endl;
  ::testing::Test::RecordProperty("lookups_first", static_cast<int>(first));
  ::testing::Test::RecordProperty("lookups_nightly", static_cast<int>(nightly));
  // Before the plan, every check and every step looked its paths up again:
  // 185 look-ups on the first run and 177 on the nightly run.
  EXPECT_GT(first, 0u);
  EXPECT_LE(first, 150u);
  EXPECT_LE(nightly, 110u);
}

// A run that stays root examines its tree from the plan it then runs with:
// no second plan (a second reading of the board would cost as many look-ups
// again), only the configuration probed and read once more before the lock;
// and the same files written.
TEST(PlanRun, ARunThatStaysRootReadsOnePlan) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: only root's tree passes the examination";
  TempDir as_user, as_root;
  CopySampleBoard(as_user);
  CopySampleBoard(as_root);
  for (const char* run : {"first run", "nightly run"}) {
    SCOPED_TRACE(run);
    const std::uint64_t user = RunCounting(as_user);
    const std::uint64_t root = RunCounting(as_root, true);
    EXPECT_GE(root, user);
    EXPECT_LE(root, user + 2);
    EXPECT_EQ(Snapshot(as_root.path()), Snapshot(as_user.path()));
  }
}

// A --summary that names a file the run reads stops the run before it
// writes anything, the summary included.
TEST(PlanRun, ASummaryOverAnInputStopsTheRunUntouched) {
  for (const char* input : {"BBS/CNAMES.TKL", "BBS/TRELK.CNF", "FILES/GAMES/FILES.LST"}) {
    SCOPED_TRACE(input);
    TempDir dir;
    CopySampleBoard(dir);
    const Tree before = Snapshot(dir.path());
    RunOptions options;
    options.summary_path = dir.Path(input);
    test_support::RecordingOutput output;
    EXPECT_EQ(RunSample(dir, options, output), kExitAborted);
    ASSERT_FALSE(output.final_lines.empty());
    EXPECT_EQ(output.final_lines.back(), "Error  64  occured");
    Tree after = Snapshot(dir.path());
    after.erase("BBS/TRELK.LCK");
    EXPECT_EQ(after, before);
  }
}

// A listing on a drive without a mapping stops the run before it writes
// anything, whatever outputs the configuration makes: the plan knows the
// run would stop there.
TEST(PlanRun, AnUnmappedListingStopsTheRunBeforeItWrites) {
  for (const char all_files : {'Y', 'N'}) {
    SCOPED_TRACE(std::string("MakeAllFiles ") + all_files);
    TempDir dir;
    test_support::ConfigValues config;
    config.make_bulletin = config.make_dir_list = 'Y';
    config.make_all_files = all_files;
    dir.Write("TRELK.CNF", test_support::ConfigRecordBytes(config));
    dir.Write("CONF.TKL", "XY");
    dir.Write("CNAMES.TKL",
              test_support::ConferenceRecordBytes({"MAIN", "", "", "DIRS1.TXT", "DIRS1.DIR"}) +
                  test_support::ConferenceRecordBytes({"SALES", "", "", "DIRS2.TXT", "DIRS2.DIR"}));
    dir.Write("DIRS1.DIR", test_support::DirListFileBytes({{"FILES\\DIR1", "Utilities"}}));
    dir.Write("DIRS2.DIR", test_support::DirListFileBytes(
                               {{"FILES\\DIR2", "Orders"}, {"Q:\\FAR\\DIR3", "Elsewhere"}}));
    dir.Write(
        "FILES/DIR1",
        test_support::CrLf({test_support::ListingLine("PKZIP.EXE", "42166", "07-04-91", "zip")}));
    dir.Write(
        "FILES/DIR2",
        test_support::CrLf({test_support::ListingLine("ORDER.TXT", "100", "01-01-91", "form")}));
    const Tree before = Snapshot(dir.path());
    test_support::BoardRun run;
    test_support::RunBoardIn(dir, run);
    EXPECT_EQ(run.status, kExitAborted);
    EXPECT_EQ(run.report_line(9), "Error  68  occured");
    EXPECT_NE(run.report_line(7).find("Q:\\FAR\\DIR3"), std::string::npos) << run.report_line(7);
    Tree after = Snapshot(dir.path());
    after.erase("TRELK.LCK");
    EXPECT_EQ(after, before);
  }
}

}  // namespace
}  // namespace trelk
