#include "fsys/interrupt.h"

#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <string>

#include "fsys/failure.h"

namespace trelk {

namespace {

// Signal state is process state, shared with the handlers; it is the one
// thing that cannot live in the run's context.
volatile std::sig_atomic_t g_signal = 0;
std::atomic<const char*> g_restore_bytes{nullptr};
std::atomic<std::size_t> g_restore_size{0};

// The exit status of the emergency exit, for its timer.
volatile std::sig_atomic_t g_exit_status = 0;

extern "C" void OnExitTimer(int) { ::_exit(static_cast<int>(g_exit_status)); }

// How long the emergency exit gives the terminal to take its restore bytes.
constexpr suseconds_t kRestoreWaitUs = 100'000;

extern "C" void OnInterrupt(int signo) {
  if (g_signal == 0) {
    g_signal = signo;
    return;
  }
  // Second request: the operator wants out now. Only calls that are safe in
  // a handler (setitimer is a plain system call on this host). The restore
  // bytes go out only to a terminal that takes them: one stopped with
  // Ctrl-S, or that nobody reads, gets nothing, and a write it holds up is
  // ended by the timer, which exits.
  g_exit_status = 128 + signo;
  const char* bytes = g_restore_bytes.load();
  std::size_t size = g_restore_size.load();
  if (bytes != nullptr && size > 0) {
    struct sigaction timer {};
    timer.sa_handler = OnExitTimer;
    sigemptyset(&timer.sa_mask);
    ::sigaction(SIGALRM, &timer, nullptr);
    itimerval limit{};
    limit.it_value.tv_usec = kRestoreWaitUs;
    ::setitimer(ITIMER_REAL, &limit, nullptr);
    pollfd ready{1, POLLOUT, 0};
    if (::poll(&ready, 1, 0) == 1 && (ready.revents & POLLOUT) != 0) {
      while (size > 0) {
        ssize_t n = ::write(1, bytes, size);
        if (n <= 0) break;
        bytes += n;
        size -= static_cast<std::size_t>(n);
      }
    }
  }
  ::_exit(128 + signo);
}

}  // namespace

void InstallInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a call that waits (an open, a read) is broken off, so the
  // run stops within moments however it is stuck.
  action.sa_flags = 0;
  for (int signo : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(signo, &action, nullptr);
}

int InterruptSignal() noexcept { return static_cast<int>(g_signal); }

void CheckInterrupt() {
  const int signo = static_cast<int>(g_signal);
  if (signo != 0) throw Failure(kInterrupted, "stopped by signal " + std::to_string(signo));
}

void SetEmergencyRestore(const char* bytes, std::size_t size) noexcept {
  g_restore_bytes.store(nullptr);
  g_restore_size.store(bytes == nullptr ? 0 : size);
  g_restore_bytes.store(bytes);
}

void ClearInterrupt() noexcept { g_signal = 0; }

}  // namespace trelk
