// The run's figures in one short line, shown after the closing line
// (--stats): conferences, directories, files and bytes counted, listings
// rewritten, seconds.
#pragma once

#include <cstdint>
#include <string>

namespace trelk {

struct RunFigures {
  std::int64_t conferences = 0;  // conferences passed
  std::int64_t directories = 0;  // listings counted for the first time in this run
  std::int64_t files = 0;        // their files: online, deleted and off-line
  std::int64_t bytes = 0;        // and those files' bytes
  std::int64_t rewritten = 0;    // listings rewritten with their include line
  double seconds = 0;            // wall time
};

// "2 conferences, 9 directories, 57 files, 1234567 bytes, 6 listings
// rewritten, 0.12 seconds" (one line, without a line end).
std::string RunFiguresLine(const RunFigures& figures);

}  // namespace trelk
