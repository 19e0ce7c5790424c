/*
 * Sets process-wide descriptor and signal state, so both calls belong before the program opens
 * files or writes output.
 */
#include "fsys/standard_descriptors.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace trelk {

void OpenClosedStandardStreams() noexcept {
  // Goes upwards: with 0 and 2 closed, 0 is filled first, so the open for 2 cannot land on 0.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open gives the lowest free descriptor: this one.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

void IgnoreBrokenPipes() noexcept {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace trelk
