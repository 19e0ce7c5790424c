// A thread that takes no signal: signals stay with the run's own thread,
// which alone acts on them.
#pragma once

#include <functional>
#include <thread>

namespace trelk {

// Starts body on a new thread with every signal blocked. Throws
// std::system_error when no thread can be made.
std::thread StartQuietThread(std::function<void()> body);

}  // namespace trelk
