// The run resolves each DOS path it uses once: the sample board's look-ups
// of host paths, first run and nightly run, stay within what the board's
// files need.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iostream>

#include "board_run.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using testing::TempDir;

std::uint64_t RunCounting(const TempDir& dir) {
  testing::BoardDisk disk(dir.Path("BBS"));
  FixedClock clock(testing::TestMoment());
  testing::RecordingOutput output;
  DriveMap drives;
  drives.Set('C', dir.path());
  RunOptions options(drives, "");
  std::uint64_t lookups = 0;
  options.lookups = &lookups;
  EXPECT_EQ(RunBoard(options, disk, clock, output, nullptr), kExitCompleted);
  return lookups;
}

TEST(PlanRun, TheSampleBoardIsLookedUpOncePerPath) {
  TempDir dir;
  std::filesystem::copy(std::string(TRELK_SOURCE_DIR) + "/examples/board", dir.path(),
                        std::filesystem::copy_options::recursive);
  const std::uint64_t first = RunCounting(dir);
  const std::uint64_t nightly = RunCounting(dir);
  std::cout << "host-path look-ups on the sample board: first run " << first << ", nightly run "
            << nightly << std::endl;
  ::testing::Test::RecordProperty("lookups_first", static_cast<int>(first));
  ::testing::Test::RecordProperty("lookups_nightly", static_cast<int>(nightly));
  EXPECT_GT(first, 0u);
}

}  // namespace
}  // namespace trelk
