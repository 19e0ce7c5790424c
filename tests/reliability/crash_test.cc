// The power cut at a sync point of a whole run: whatever had not reached the
// disk for good is lost (CrashDisk), the tree is what the disk holds, and
// then every listing and every output is its old self or its complete new
// self, no part of a listing being assembled is there under its name, and
// the next run completes and leaves the board as an uncut run would have.
// The same holds for the tree as the run left it at the cut, as if all it
// wrote had reached the disk (a kill there). The cut after a run that
// completed loses nothing of it.
//
// On the example board every sync point is cut at; on the large board every
// TRELK_CRASH_STRIDE-th (default 7; 1 for all).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>

#include "support/crash_disk.h"
#include "support/large_board.h"
#include "support/reliability_harness.h"

namespace trelk {
namespace {

using test_support::BoardLayout;
using test_support::RecordingOutput;
using test_support::RunExpectation;
using test_support::StopCheck;
using test_support::TempDir;
using test_support::Tree;

struct CrashRun {
  int status = -1;
  bool cut = false;
  int points = 0;  // the sync points reached
  std::string cut_point;
  Tree live;  // the tree as the run left it, before the cut's losses
};

// One in-process run on the board in root, the power cut at sync point n
// (0: never); afterwards the tree is what had reached the disk.
CrashRun RunWithCut(const std::string& root, const BoardLayout& layout, int n) {
  test_support::BoardDisk board(root + "/" + layout.main_directory);
  CrashDisk disk(board, root);
  disk.CutAt(n);
  FixedClock clock(test_support::TestMoment());
  RecordingOutput output;
  CrashRun run;
  run.status = RunBoard(RunOptions{layout.Drives(root), ""}, disk, clock, output, nullptr);
  run.cut = disk.cut();
  run.points = disk.sync_points();
  run.cut_point = disk.cut_point();
  run.live = test_support::SnapshotTree(root);
  disk.Restore();
  return run;
}

int RunPlainly(const std::string& root, const BoardLayout& layout) {
  test_support::BoardDisk disk(root + "/" + layout.main_directory);
  FixedClock clock(test_support::TestMoment());
  RecordingOutput output;
  return RunBoard(RunOptions{layout.Drives(root), ""}, disk, clock, output, nullptr);
}

class CrashSpace {
 public:
  explicit CrashSpace(const std::function<void(const TempDir&)>& write_board) {
    write_board(pristine_);
    expect_.before = test_support::SnapshotTree(pristine_.path());
    expect_.files = test_support::FindBoardFiles(pristine_.path(), layout_);
    TempDir clean;
    test_support::CopyTree(pristine_.path(), clean.path());
    const CrashRun run = RunWithCut(clean.path(), layout_, 0);
    EXPECT_EQ(run.status, 0);
    points_ = run.points;
    // Cut after the run completed: the run made all of itself durable.
    completed_ = test_support::SnapshotTree(clean.path());
    TempDir reference;
    test_support::CopyTree(pristine_.path(), reference.path());
    EXPECT_EQ(RunPlainly(reference.path(), layout_), 0);
    expect_.clean = test_support::SnapshotTree(reference.path());
    EXPECT_EQ(completed_, expect_.clean) << "a completed run left something not durable";
  }

  int points() const { return points_; }

  // Cuts at sync point n; every broken rule is a test failure. Returns how
  // many temporaries the cut left (the next run clears them).
  int Probe(int n) {
    TempDir work;
    test_support::CopyTree(pristine_.path(), work.path());
    const CrashRun run = RunWithCut(work.path(), layout_, n);
    const std::string where = "cut at sync point " + std::to_string(n) + " (" + run.cut_point + ")";
    EXPECT_TRUE(run.cut) << where << ": never reached";
    EXPECT_EQ(run.status, kExitAborted) << where;
    CheckCutTree(run.live, where + ", everything written kept");
    const int temporaries = CheckCutTree(test_support::SnapshotTree(work.path()), where);
    // The next run completes and leaves what an uncut run leaves.
    EXPECT_EQ(RunPlainly(work.path(), layout_), 0) << where << ": the next run";
    const Tree next = test_support::SnapshotTree(work.path());
    for (const auto& [rel, bytes] : next) {
      EXPECT_FALSE(test_support::IsTemporary(rel)) << where << ": after the next run, " << rel;
      if (!test_support::IsTemporary(rel) && test_support::Text(expect_.clean, rel) != bytes) {
        ADD_FAILURE() << where << ": after the next run, " << rel << " differs";
      }
    }
    for (const auto& [rel, bytes] : expect_.clean) {
      EXPECT_EQ(next.count(rel), 1u) << where << ": after the next run, " << rel << " missing";
    }
    return temporaries;
  }

  // The rules for a tree left by a cut; returns how many temporaries it holds.
  int CheckCutTree(Tree after, const std::string& where) {
    int temporaries = 0;
    for (auto it = after.begin(); it != after.end();) {
      if (test_support::IsTemporary(it->first)) {
        ++temporaries;
        it = after.erase(it);
      } else {
        ++it;
      }
    }
    for (const std::string& problem : test_support::CheckStoppedRun(expect_, after, StopCheck{})) {
      ADD_FAILURE() << where << ": " << problem;
    }
    // Every output, old or new, whole; no part under its name.
    for (const auto& [rel, bytes] : after) {
      const auto old = expect_.before.find(rel);
      const auto made = expect_.clean.find(rel);
      if ((old != expect_.before.end() && bytes == old->second) ||
          (made != expect_.clean.end() && bytes == made->second)) {
        continue;
      }
      ADD_FAILURE() << where << ": " << rel << " is neither its old nor its new self ("
                    << bytes.size() << " bytes)";
    }
    for (const std::string& part : expect_.files.parts) {
      EXPECT_EQ(after.count(part), 0u) << where << ": the part " << part << " is left";
    }
    return temporaries;
  }

  void Sweep(int stride, const char* label) {
    const auto start = std::chrono::steady_clock::now();
    int runs = 0;
    int left_temporaries = 0;
    for (int n = 1; n <= points_; n += stride) {
      if (Probe(n) > 0) ++left_temporaries;
      ++runs;
      if (::testing::Test::HasFailure() && failures_shown_++ > 10) break;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::ostringstream figures;
    figures << label << ": " << points_ << " sync points, " << runs << " cut at (every " << stride
            << "), " << left_temporaries << " of them leaving temporaries the next run cleared, "
            << seconds << " s";
    std::cout << figures.str() << std::endl;
    ::testing::Test::RecordProperty("figures", figures.str());
    EXPECT_GT(runs, 0);
  }

 private:
  TempDir pristine_;
  BoardLayout layout_;
  RunExpectation expect_;
  Tree completed_;
  int points_ = 0;
  int failures_shown_ = 0;
};

const std::string kExampleBoard = std::string(TRELK_SOURCE_DIR) + "/examples/board";

TEST(PowerCut, AtEverySyncPointOfTheExampleBoard) {
  if (!std::filesystem::is_directory(kExampleBoard)) GTEST_SKIP() << "no " << kExampleBoard;
  CrashSpace space([](const TempDir& dir) { test_support::CopyTree(kExampleBoard, dir.path()); });
  EXPECT_GT(space.points(), 10);
  space.Sweep(1, "example board");
}

TEST(PowerCut, AtEverySyncPointOfTheBuiltBoard) {
  CrashSpace space([](const TempDir& dir) { test_support::WriteSampleBoard(dir, true); });
  space.Sweep(1, "built board");
}

TEST(PowerCut, AtASampleOfTheLargeBoardsSyncPoints) {
  CrashSpace space(test_support::WriteLargeBoard);
  space.Sweep(static_cast<int>(test_support::EnvNumber("TRELK_CRASH_STRIDE", 7)), "large board");
}

}  // namespace
}  // namespace trelk
