// The whole run, from the command-line tail to the closing screen or the
// abort report.
#pragma once

#include <string>

#include "base/config.h"
#include "fsys/clock.h"
#include "fsys/disk.h"
#include "fsys/file_system.h"
#include "run/run_context.h"
#include "screen/screen_output.h"

namespace trelk {

struct RunOptions {
  DriveMap drives;
  std::string tail;        // the command-line tail
  int new_files_days = 0;  // --new-files DAYS; 0: no NEWFILES.TXT
};

// Exit statuses.
inline constexpr int kExitCompleted = 0;
inline constexpr int kExitAborted = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitLocked = 3;
// The run completed, but its closing line (or --check's lines, --help) could
// not be written.
inline constexpr int kExitOutputFailed = 4;

// Runs the board in the current directory. Every failure ends in the abort
// report through output; the result is the exit status. lock_message gets a
// one-line message when another run holds the board's lock.
int RunBoard(const RunOptions& options, Disk& disk, Clock& clock, ScreenOutput& output,
             std::string* lock_message);

// Reads and decodes the configuration record (the file must exist).
Configuration ReadConfiguration(const FileSystem& fs, std::string_view config_file_name);

}  // namespace trelk
