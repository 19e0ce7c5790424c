// Tasks run side by side: each task once, on up to a number of threads (the
// calling thread among them).
#pragma once

#include <cstddef>
#include <functional>

namespace trelk {

// Runs task(0) to task(tasks - 1), each on whichever thread is free, on up
// to `threads` threads. Once all have stopped, the first failure (by task
// number) is thrown again.
void RunTasks(std::size_t tasks, int threads, const std::function<void(std::size_t)>& task);

}  // namespace trelk
