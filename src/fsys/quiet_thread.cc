#include "fsys/quiet_thread.h"

#include <pthread.h>
#include <signal.h>

#include <utility>

namespace trelk {

std::thread StartQuietThread(std::function<void()> body) {
  sigset_t all;
  sigset_t old;
  sigfillset(&all);
  // The new thread inherits the mask of the thread that makes it.
  pthread_sigmask(SIG_SETMASK, &all, &old);
  struct Restore {
    sigset_t* old;
    ~Restore() { pthread_sigmask(SIG_SETMASK, old, nullptr); }
  } restore{&old};
  return std::thread(std::move(body));
}

}  // namespace trelk
