// Reading what a program sent to a pseudo-terminal, for the screen tests.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace trelk::testing {

// Everything readable from the master side of a pseudo-terminal until no
// byte has come for idle_ms (or the other side was closed: EIO). The tty
// layer hands written bytes on asynchronously, hence the wait.
inline std::string ReadPty(int master_fd, int idle_ms = 60) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    pollfd ready{master_fd, POLLIN, 0};
    const int n = ::poll(&ready, 1, idle_ms);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const ssize_t got = ::read(master_fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

}  // namespace trelk::testing
