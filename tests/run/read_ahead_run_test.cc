// Runs that read listings ahead leave every file as runs that do not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/run.h"
#include "support/board_run.h"
#include "support/large_board.h"
#include "support/reliability_harness.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::BoardDisk;
using test_support::DirValues;
using test_support::TempDir;
using test_support::Tree;

struct Outcome {
  int status = -1;
  std::vector<std::string> lines;
  Tree tree;
  int read_ahead = 0;
};

Outcome RunOn(const TempDir& dir, bool read_ahead) {
  RunOptions options{test_support::BoardLayout{}.Drives(dir.path()), ""};
  options.read_ahead = read_ahead;
  Outcome outcome;
  options.listings_read_ahead = &outcome.read_ahead;
  BoardDisk disk(dir.Path("BBS"));
  FixedClock clock(test_support::TestMoment());
  test_support::RecordingOutput output;
  outcome.status = RunBoard(options, disk, clock, output, nullptr);
  outcome.lines = output.final_lines;
  outcome.tree = test_support::SnapshotTree(dir.path());
  return outcome;
}

// The large board with a directory that names the listing just before it
// (in other letters) and one that names it again three places on: read
// ahead before that listing is rewritten.
void WriteRepeatingBoard(const TempDir& dir) {
  test_support::WriteLargeBoard(dir);
  std::vector<DirValues> dirs;
  for (int d = 1; d <= 12; ++d) {
    const std::string file = d == 3   ? "dir2.txt"
                             : d == 5 ? "DIR2.TXT"
                                      : "DIR" + std::to_string(d) + ".TXT";
    dirs.push_back({"C:\\AREA1\\" + file, "Main Board directory " + std::to_string(d)});
  }
  dir.Write("BBS/DIRS1.LST", test_support::DirListFileBytes(dirs));
}

TEST(ReadAheadRun, LeavesEveryFileAsTheRunWithout) {
  struct Case {
    const char* what;
    void (*write)(const TempDir&);
    // Whether listings must have been taken as read ahead: the sample board's
    // are short, and read ahead only as the run begins, if the thread's turn
    // comes in time.
    bool taken;
  };
  const Case cases[] = {
      {"the sample board", [](const TempDir& dir) { test_support::WriteSampleBoard(dir); }, false},
      {"the large board", test_support::WriteLargeBoard, true},
      {"a listing named again", WriteRepeatingBoard, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir without, with;
    c.write(without);
    c.write(with);
    for (const char* run : {"first run", "nightly run"}) {
      SCOPED_TRACE(run);
      const Outcome plain = RunOn(without, false);
      const Outcome ahead = RunOn(with, true);
      EXPECT_EQ(plain.status, kExitCompleted);
      EXPECT_EQ(ahead.status, plain.status);
      EXPECT_EQ(ahead.lines, plain.lines);
      EXPECT_EQ(plain.read_ahead, 0);
      EXPECT_TRUE(!c.taken || ahead.read_ahead > 0) << ahead.read_ahead;
      ASSERT_EQ(ahead.tree.size(), plain.tree.size());
      for (const auto& [path, bytes] : plain.tree) {
        const auto other = ahead.tree.find(path);
        ASSERT_NE(other, ahead.tree.end()) << path;
        EXPECT_TRUE(other->second == bytes) << path;
      }
    }
  }
}

}  // namespace
}  // namespace trelk
