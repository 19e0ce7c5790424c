// Two runs on one board never overlap: the second ends at once with one
// line on stderr and exit status 3, touching nothing; a lock left by a
// killed run does not block the next one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "run/run.h"
#include "support/large_board.h"
#include "support/reliability_harness.h"

namespace trelk {
namespace {

using test_support::BoardLayout;
using test_support::TempDir;
using test_support::Tree;

// Whether some process holds the board's lock (the file exists and cannot
// be locked from here).
bool LockHeld(const std::string& lock_path) {
  const int fd = ::open(lock_path.c_str(), O_RDWR);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

// Waits until the run started on dir works on the board (it made its
// Bulletin, which it does only once it holds the lock). Probing the lock
// itself could turn the run away.
bool WaitUntilWorking(const TempDir& dir) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The Bulletin is written from the run's start to its end, into a
  // temporary that replaces it at the end.
  while (!dir.Exists("BBS/.BULLETIN.TXT.trelk-tmp-new")) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

void ExpectTurnedAway(const test_support::ProgramResult& second) {
  EXPECT_EQ(second.exit_status, kExitLocked) << second.err;
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(std::count(second.err.begin(), second.err.end(), '\n'), 1) << second.err;
  EXPECT_NE(second.err.find("TRELK.LCK"), std::string::npos) << second.err;
}

// Another process holds the lock: the run is turned away and the board stays
// byte for byte as it was.
TEST(BoardLock, HeldByAnotherProcessTurnsTheRunAwayTouchingNothing) {
  TempDir dir;
  test_support::WriteSampleBoard(dir);
  BoardLayout layout;
  const std::string lock_path = dir.Path("BBS/TRELK.LCK");
  const int holder = ::open(lock_path.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  const Tree before = test_support::SnapshotTree(dir.path());
  const auto second = test_support::RunProgram(test_support::BuiltProgram("trelk"),
                                               layout.ProgramArgs(dir.path()), dir.Path("BBS"));
  ExpectTurnedAway(second);
  EXPECT_EQ(test_support::SnapshotTree(dir.path()), before);
  ::close(holder);
  const auto later = test_support::RunProgram(test_support::BuiltProgram("trelk"),
                                              layout.ProgramArgs(dir.path()), dir.Path("BBS"));
  EXPECT_EQ(later.exit_status, kExitCompleted) << later.err;
}

// Two runs of the program: the second, started while the first works, is
// turned away; the first completes with the files of an undisturbed run.
TEST(BoardLock, SecondRunWhileTheFirstWorksIsTurnedAway) {
  TempDir pristine;
  test_support::WriteLargeBoard(pristine);
  BoardLayout layout;
  TempDir reference;
  test_support::CopyTree(pristine.path(), reference.path());
  ASSERT_EQ(test_support::RunToEnd(reference.path(), layout).exit_status, 0);
  const Tree expected = test_support::SnapshotTree(reference.path());

  bool overlapped = false;
  for (int attempt = 0; attempt < 5 && !overlapped; ++attempt) {
    TempDir work;
    test_support::CopyTree(pristine.path(), work.path());
    const pid_t first = test_support::Start(work.path(), layout);
    if (WaitUntilWorking(work)) {
      const auto second = test_support::RunProgram(
          test_support::BuiltProgram("trelk"), layout.ProgramArgs(work.path()), work.Path("BBS"));
      // The first run may have ended meanwhile; then the second simply ran.
      overlapped = second.exit_status == kExitLocked;
      if (overlapped) ExpectTurnedAway(second);
    }
    EXPECT_EQ(test_support::Wait(first).exit_status, 0);
    if (!overlapped) continue;
    const Tree after = test_support::SnapshotTree(work.path());
    for (const auto& [rel, bytes] : expected) {
      EXPECT_EQ(test_support::MaskDates(test_support::Text(after, rel)),
                test_support::MaskDates(bytes))
          << rel;
    }
    EXPECT_EQ(after.size(), expected.size());
  }
  EXPECT_TRUE(overlapped) << "the second run never started while the first held the lock";
}

// A killed run leaves its lock file, but no lock: the next run goes ahead.
TEST(BoardLock, LockFileOfAKilledRunDoesNotBlock) {
  TempDir dir;
  test_support::WriteLargeBoard(dir);
  BoardLayout layout;
  const std::string lock_path = dir.Path("BBS/TRELK.LCK");
  const pid_t first = test_support::Start(dir.path(), layout);
  ASSERT_TRUE(WaitUntilWorking(dir));
  ::kill(first, SIGKILL);
  EXPECT_EQ(test_support::Wait(first).signal, SIGKILL);
  EXPECT_TRUE(dir.Exists("BBS/TRELK.LCK"));
  EXPECT_FALSE(LockHeld(lock_path));
  const auto next = test_support::RunProgram(test_support::BuiltProgram("trelk"),
                                             layout.ProgramArgs(dir.path()), dir.Path("BBS"));
  EXPECT_EQ(next.exit_status, kExitCompleted) << next.err;
}

}  // namespace
}  // namespace trelk
