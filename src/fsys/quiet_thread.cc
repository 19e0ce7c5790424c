#include "fsys/quiet_thread.h"

#include <pthread.h>
#include <signal.h>

#include <utility>

namespace trelk {

std::thread StartQuietThread(std::function<void()> body) {
  // The new thread takes the mask of the thread that makes it.
  sigset_t all, old;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &old);
  struct Restore {
    sigset_t mask;
    ~Restore() { ::pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
  } restore{old};
  return std::thread(std::move(body));
}

}  // namespace trelk
