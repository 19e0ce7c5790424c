// Threads that take no signals: an interrupt must reach the run's own thread,
// whose blocking calls it ends.
#pragma once

#include <functional>
#include <thread>

namespace trelk {

// Starts body on a new thread with every signal blocked; throws
// std::system_error as std::thread does when no thread can be had.
std::thread StartQuietThread(std::function<void()> body);

}  // namespace trelk
