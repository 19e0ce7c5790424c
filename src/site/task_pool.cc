/*
 * Threads claim task numbers from one shared counter until none are left; failures are kept by
 * task number and looked at after the join.
 */
#include "site/task_pool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace trelk {

void RunTasks(std::size_t tasks, int threads, const std::function<void(std::size_t)>& task) {
  if (tasks == 0) return;
  std::atomic<std::size_t> next{0};
  // Each task writes only its own slot, so no lock is needed.
  std::vector<std::exception_ptr> failures(tasks);
  const auto work = [&] {
    for (std::size_t t; (t = next++) < tasks;) {
      try {
        task(t);
      } catch (...) {
        failures[t] = std::current_exception();
      }
    }
  };
  // The calling thread works too: 3 tasks on 8 threads start 2 helpers, and 0 threads count as 1.
  const std::size_t helpers =
      std::min<std::size_t>(tasks, static_cast<std::size_t>(std::max(threads, 1))) - 1;
  std::vector<std::thread> pool;
  for (std::size_t i = 0; i < helpers; ++i) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace trelk
