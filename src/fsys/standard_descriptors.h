// Standard input, output and error at the start of a program: a descriptor
// among 0 to 2 that is closed (a job started with "2>&-") would be taken by
// the first file the program opens, and the program's messages would be
// written into that file.
#pragma once

namespace trelk {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is not open.
void OpenClosedStandardStreams() noexcept;

}  // namespace trelk
