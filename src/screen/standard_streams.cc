/*
 * Keeps the first errno of stdout's buffered writes, flush and close and turns it into a message
 * and exit status; a reason kept by WriteStandardOutput reaches the message only through
 * errors.out.
 */
#include "screen/standard_streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace trelk {

void WriteStandardOutput(std::string_view bytes, int* error) {
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() && *error == 0) {
    *error = errno != 0 ? errno : EIO;
  }
}

int FinishStandardStreams(const char* program, int status, int failure_status,
                          StreamErrors errors) {
  errno = 0;
  // ferror also catches an earlier failed write when this flush succeeds; errno is then still 0,
  // so EIO is reported.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    if (errors.out == 0) errors.out = errno != 0 ? errno : EIO;
  }
  errno = 0;
  if (std::fclose(stdout) != 0 && errors.out == 0) errors.out = errno != 0 ? errno : EIO;
  if (errors.out != 0) {
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", program,
                 std::strerror(errors.out));
  }
  errno = 0;
  // Checked after the message above, so a failure to print it counts too.
  if ((std::fflush(stderr) != 0 || std::ferror(stderr)) && errors.err == 0) {
    errors.err = errno != 0 ? errno : EIO;
  }
  if (errors.out == 0 && errors.err == 0) return status;
  return status == 0 ? failure_status : status;
}

}  // namespace trelk
