/*
 * Raises real signals against the interrupt handlers. One signal is only recorded, and
 * CheckInterrupt then turns it into a failure; a second ends the process, so that case runs in a
 * forked child whose output and exit status the parent judges.
 */
#include "fsys/interrupt.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "fsys/failure.h"
#include "support/fsys_board.h"

namespace trelk {
namespace {

using test_support::FailureOf;

TEST(Interrupt, FirstSignalAsksTheRunToStop) {
  InstallInterruptHandlers();
  ClearInterrupt();
  EXPECT_EQ(FailureOf([] { CheckInterrupt(); }), "no failure");
  std::raise(SIGHUP);
  EXPECT_EQ(InterruptSignal(), SIGHUP);
  const std::string failure = FailureOf([] { CheckInterrupt(); });
  EXPECT_EQ(failure.substr(0, 5), "255: ") << failure;
  EXPECT_NE(failure.find("stopped by signal " + std::to_string(SIGHUP)), std::string::npos);
  ClearInterrupt();
  EXPECT_EQ(InterruptSignal(), 0);
}

TEST(Interrupt, SecondSignalRestoresTheTerminalAndExits) {
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    static const char kRestore[] = "\x1b[?1049l";
    InstallInterruptHandlers();
    ClearInterrupt();
    // The size leaves out the literal's closing NUL: 8 bytes are to be written, not 9.
    SetEmergencyRestore(kRestore, sizeof kRestore - 1);
    std::raise(SIGINT);
    std::raise(SIGINT);
    ::_exit(99);  // not reached
  }
  ::close(out[1]);
  std::string shown;
  char buffer[64];
  ssize_t n;
  // The read gives 0 only once every write end is closed, which is why the parent closed its own
  // copy first.
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
    shown.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
  EXPECT_EQ(shown, "\x1b[?1049l");
}

}  // namespace
}  // namespace trelk
