// Ctrl-C, Ctrl-\, SIGTERM and SIGHUP: the first one asks the run to stop, and the
// run stops at its next block of I/O or record, or at once where it waits in
// a system call, through the abort path (so streams are flushed and the
// terminal restored). A second one restores the terminal with the
// registered bytes, where the terminal takes them at once, and ends the
// process at once: it never waits on a terminal stopped or not read.
#pragma once

#include <cstddef>

#include "fsys/failure.h"

namespace trelk {

void InstallInterruptHandlers();
// The signal number that asked the run to stop, or 0.
int InterruptSignal() noexcept;
// Throws Failure(kInterrupted) when a signal asked the run to stop.
void CheckInterrupt();
// Bytes written to standard output by the emergency exit (the terminal's
// restore sequence); the buffer must outlive the handlers. Null for none.
void SetEmergencyRestore(const char* bytes, std::size_t size) noexcept;
// For tests: forget a pending request.
void ClearInterrupt() noexcept;

}  // namespace trelk
