// Every output is replaced at its name, never written in place: a hard link
// at the name of each file the run writes (another name of a file outside
// the board) gets the run's new file, and the file outside keeps its bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/reliability_harness.h"

namespace trelk {
namespace {

using test_support::BoardLayout;
using test_support::RecordingOutput;
using test_support::TempDir;

int RunWithOutputs(const TempDir& dir, const BoardLayout& layout, const std::string& summary) {
  test_support::BoardDisk disk(dir.Path(layout.main_directory));
  FixedClock clock(test_support::TestMoment());
  RecordingOutput output;
  RunOptions options{layout.Drives(dir.path()), ""};
  options.new_files_days = 3650;
  options.summary_path = summary;
  return RunBoard(options, disk, clock, output, nullptr);
}

TEST(ReplacedOutputs, AHardLinkAtAnOutputsNameLeavesItsOtherNameAlone) {
  // Each output of the sample board, as the run names it.
  const std::vector<std::string> outputs = {
      "BBS/BULLETIN.TXT",         "BBS/DIRS1.TXT",    "BBS/DIRS2.TXT",
      "FILES/TRELK/DIR1.TXT.TKL", "BBS/ALLFILES.TXT", "BBS/GAMES.TXT",
      "BBS/NEWFILES.TXT",         "BBS/RUN.JSON",     "GAMES/TRELK/ARCADE.TXT.TKL",
  };
  const BoardLayout layout;
  TempDir reference;
  test_support::WriteSampleBoard(reference);
  ASSERT_EQ(RunWithOutputs(reference, layout, reference.Path("BBS/RUN.JSON")), 0);

  TempDir dir;
  test_support::WriteSampleBoard(dir);
  dir.MakeDir("OUTSIDE");
  dir.MakeDir("GAMES/TRELK");
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const std::string outside = "OUTSIDE/" + std::to_string(i);
    dir.Write(outside, "not the board's " + std::to_string(i) + "\r\n");
    std::filesystem::remove(dir.Path(outputs[i]));
    ASSERT_EQ(::link(dir.Path(outside).c_str(), dir.Path(outputs[i]).c_str()), 0) << outputs[i];
  }
  ASSERT_EQ(RunWithOutputs(dir, layout, dir.Path("BBS/RUN.JSON")), 0);
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const std::string& name = outputs[i];
    EXPECT_EQ(dir.Read("OUTSIDE/" + std::to_string(i)),
              "not the board's " + std::to_string(i) + "\r\n")
        << name << " was written through its link";
    EXPECT_EQ(std::filesystem::hard_link_count(dir.Path(name)), 1u) << name;
    if (name.ends_with(".JSON")) {
      EXPECT_EQ(dir.Read(name).rfind("{", 0), 0u) << name;
    } else {
      EXPECT_EQ(dir.Read(name), reference.Read(name)) << name;
    }
  }
}

}  // namespace
}  // namespace trelk
