// The run resolves each DOS path it uses once: the sample board's look-ups
// of host paths, first run and nightly run, stay within what the board's
// files need.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include "board_run.h"
#include "support/board.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using testing::TempDir;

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
          testing::ReadHostFile(entry.path().string());
    }
  }
  return tree;
}

int RunSample(const TempDir& dir, RunOptions options, testing::RecordingOutput& output) {
  testing::BoardDisk disk(dir.Path("BBS"));
  FixedClock clock(testing::TestMoment());
  options.drives.Set('C', dir.path());
  return RunBoard(options, disk, clock, output, nullptr);
}

std::uint64_t RunCounting(const TempDir& dir) {
  RunOptions options;
  std::uint64_t lookups = 0;
  options.lookups = &lookups;
  testing::RecordingOutput output;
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
    testing::RecordingOutput output;
    EXPECT_EQ(RunSample(dir, options, output), kExitAborted);
    ASSERT_FALSE(output.final_lines.empty());
    EXPECT_EQ(output.final_lines.back(), "Error  64  occured");
    Tree after = Snapshot(dir.path());
    after.erase("BBS/TRELK.LCK");
    EXPECT_EQ(after, before);
  }
}

}  // namespace
}  // namespace trelk
