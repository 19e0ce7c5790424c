// Pseudo-terminals for the screen tests: opening one of a given size, and
// reading what a program sent to it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

namespace trelk::test_support {

// A pseudo-terminal of rows x columns; both sides closed on destruction.
class Pty {
 public:
  Pty(int rows, int columns) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    const char* name = ::ptsname(master_);
    if (name == nullptr) throw std::runtime_error("no pseudo-terminal name");
    slave_name_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY);
    if (slave_ < 0) throw std::runtime_error("cannot open " + slave_name_);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master_, TIOCSWINSZ, &size);
  }
  ~Pty() {
    CloseSlave();
    if (master_ >= 0) ::close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int master() const { return master_; }
  int slave() const { return slave_; }
  const std::string& slave_name() const { return slave_name_; }
  // After a child has the slave side: the master then reads EIO once the
  // child has closed it, which ends ReadPty without waiting.
  void CloseSlave() {
    if (slave_ >= 0) ::close(slave_);
    slave_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slave_name_;
};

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

}  // namespace trelk::test_support
