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

// "2 confs, 9 dirs, 57 files, 1.23M bytes, 6 rewritten, 0.12 s": one line
// of at most 75 columns whatever the figures, without a line end. Numbers
// above 99999 show three significant digits and a unit (k, M, G, ...).
std::string RunFiguresLine(const RunFigures& figures);

}  // namespace trelk
