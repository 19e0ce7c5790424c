// Standard input, output and error at the start of a program: a descriptor
// among 0 to 2 that is closed (a job started with "2>&-") would be taken by
// the first file the program opens, and the program's messages would be
// written into that file.
#pragma once

namespace trelk {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is not open.
void OpenClosedStandardStreams() noexcept;

// A write to a pipe that nobody reads any more (stdout into a `head` that
// has quit) fails with EPIPE instead of killing the program with SIGPIPE:
// the program finishes its own files and says on stderr that its output
// could not be written, with the exit status its manual gives for that.
void IgnoreBrokenPipes() noexcept;

}  // namespace trelk
