// The end of a program's standard output and standard error: a write that
// failed (a full disk behind a redirection, a closed pipe) makes the program
// fail, as a sysop's script must be able to tell.
#pragma once

#include <string_view>

namespace trelk {

// Errors of writes to standard output and standard error made directly on
// their descriptors (the screen output's), as errno values; 0 for none.
struct StreamErrors {
  int out = 0;
  int err = 0;
};

// Writes bytes to standard output through its buffer; the first failure's
// errno stays in *error (the stream's own error flag keeps no reason).
void WriteStandardOutput(std::string_view bytes, int* error);

// Flushes and closes standard output and flushes standard error. When a
// write or the close failed (or errors names an earlier failure), says so on
// standard error, where that still works, as "PROGRAM: cannot write standard
// output: REASON", and returns failure_status if status was 0; else status.
int FinishStandardStreams(const char* program, int status, int failure_status,
                          StreamErrors errors = {});

}  // namespace trelk
