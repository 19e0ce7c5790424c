// The built program on a large generated board, stopped from outside: with
// SIGKILL at moments spread over a whole run, and with SIGINT and SIGTERM.
// After each stop every listing is its old or its complete new self, every
// .BAK that replaced the old one is whole (or, after a kill, a cut-off copy
// beside a listing that was never touched), and a following complete run
// leaves the same files as a run on an untouched copy (dates masked).
//
// TRELK_KILLS sets the number of SIGKILL moments (default 50).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "support/large_board.h"
#include "support/reliability_harness.h"

namespace trelk {
namespace {

using test_support::BoardLayout;
using test_support::Ending;
using test_support::RunExpectation;
using test_support::StopCheck;
using test_support::TempDir;
using test_support::Tree;
using Clock = std::chrono::steady_clock;

// What a complete run leaves, dates and times masked; the lock file and the
// run's own date-bearing files are compared like any other.
Tree Masked(const Tree& tree) {
  Tree masked;
  for (const auto& [rel, bytes] : tree) masked[rel] = test_support::MaskDates(bytes);
  return masked;
}

class Interrupted : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::WriteLargeBoard(pristine_);
    expect_.before = test_support::SnapshotTree(pristine_.path());
    expect_.files = test_support::FindBoardFiles(pristine_.path(), layout_);
    // The run's length: the shortest of three clean runs, so that a run slowed
    // by a busy machine does not push the kills past the end.
    for (int i = 0; i < 3; ++i) {
      TempDir clean;
      test_support::CopyTree(pristine_.path(), clean.path());
      const auto start = Clock::now();
      const Ending ending = test_support::RunToEnd(clean.path(), layout_);
      Measured(Clock::now() - start);
      ASSERT_EQ(ending.exit_status, 0);
      if (i == 0) expect_.clean = test_support::SnapshotTree(clean.path());
    }
    reference_ = Masked(expect_.clean);
  }

  void Measured(Clock::duration run) {
    if (run_time_ == Clock::duration::zero() || run < run_time_) run_time_ = run;
  }

  // Starts a run on a fresh copy, sends signo after delay, checks what the
  // stop left and what a following complete run makes. Returns how the
  // stopped run ended.
  Ending StopAndResume(Clock::duration delay, int signo, const std::string& label) {
    TempDir work;
    test_support::CopyTree(pristine_.path(), work.path());
    const pid_t pid = test_support::Start(work.path(), layout_);
    // SIGINT and SIGTERM are the run's to handle once it is under way: the
    // delay counts from its lock, taken after its handlers are in place, so
    // that a slow start (a busy machine, a sanitizer's set-up) cannot let the
    // signal reach a program that has not begun.
    if (signo != SIGKILL) {
      const auto give_up = Clock::now() + std::chrono::seconds(20);
      while (!work.Exists(layout_.main_directory + "/TRELK.LCK") && Clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
    std::this_thread::sleep_for(delay);
    ::kill(pid, signo);
    const Ending ending = test_support::Wait(pid);

    StopCheck how;
    how.completed = ending.exit_status == 0;
    how.backup_may_be_cut = signo == SIGKILL;
    const Tree after = test_support::SnapshotTree(work.path());
    std::vector<std::string> problems = test_support::CheckStoppedRun(expect_, after, how);
    if (signo == SIGKILL) {
      // Temporaries of a killed run are the next run's to clear.
      std::erase_if(problems, [](const std::string& p) {
        return p.find("temporary left behind") != std::string::npos;
      });
    }
    for (const std::string& problem : problems) ADD_FAILURE() << label << ": " << problem;
    if (signo != SIGKILL && ending.signal == 0) {
      EXPECT_TRUE(ending.exit_status == 0 || ending.exit_status == 1) << label;
    }

    const Ending resumed = test_support::RunToEnd(work.path(), layout_);
    EXPECT_EQ(resumed.exit_status, 0) << label << ": the following run";
    const Tree next = Masked(test_support::SnapshotTree(work.path()));
    for (const auto& [rel, bytes] : reference_) {
      const auto it = next.find(rel);
      if (it == next.end()) {
        ADD_FAILURE() << label << ": the following run left no " << rel;
      } else if (it->second != bytes) {
        ADD_FAILURE() << label << ": the following run made " << rel << " differently ("
                      << it->second.size() << " bytes, not " << bytes.size() << ")";
      }
    }
    for (const auto& [rel, bytes] : next) {
      if (reference_.count(rel) == 0) ADD_FAILURE() << label << ": the following run left " << rel;
    }
    return ending;
  }

  TempDir pristine_;
  BoardLayout layout_;
  RunExpectation expect_;
  Tree reference_;
  Clock::duration run_time_{};
};

TEST_F(Interrupted, KilledAtMomentsSpreadOverTheRun) {
  const long kills = test_support::EnvNumber("TRELK_KILLS", 50);
  long stopped = 0, attempts = 0;
  const auto start = Clock::now();
  // Moments at the middles of kills equal slices of the run; a kill that came
  // after the run's end (the machine got faster than at calibration) is made
  // up for at a moment in the first nine tenths, and every such miss takes a
  // fifth off the run time the moments are taken from.
  double scale = 1.0;
  for (long i = 0; stopped < kills && attempts < 4 * kills && !HasFailure(); ++i, ++attempts) {
    const double at =
        i < kills ? (static_cast<double>(i) + 0.5) / static_cast<double>(kills)
                  : 0.9 * static_cast<double>((i * 37) % kills) / static_cast<double>(kills);
    const auto delay = std::chrono::duration_cast<Clock::duration>(run_time_ * (at * scale));
    const Ending ending = StopAndResume(delay, SIGKILL, "kill at " + std::to_string(at * scale));
    if (ending.signal == SIGKILL) {
      ++stopped;
    } else {
      scale *= 0.8;
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::cout << stopped << " kills (of " << attempts << " attempts) over a run of "
            << std::chrono::duration<double>(run_time_).count()
            << " s, each followed by a complete run that made the files of an untouched copy, in "
            << seconds << " s" << std::endl;
  EXPECT_GE(stopped, kills) << "kills must land before the run ends";
}

// SIGINT and SIGTERM stop the run at its next block of I/O through the abort
// report (exit status 1), or it completes when they come too late.
TEST_F(Interrupted, InterruptAndTerminateStopThroughTheReport) {
  for (int signo : {SIGINT, SIGTERM}) {
    for (double at : {0.2, 0.5, 0.8}) {
      const auto delay = std::chrono::duration_cast<Clock::duration>(run_time_ * at);
      const std::string label = std::string(strsignal(signo)) + " at " + std::to_string(at);
      const Ending ending = StopAndResume(delay, signo, label);
      EXPECT_EQ(ending.signal, 0) << label << ": the run must stop through its report";
    }
  }
}

}  // namespace
}  // namespace trelk
