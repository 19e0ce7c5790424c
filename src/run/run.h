// The whole run, from the command-line tail to the closing screen or the
// abort report.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/config.h"
#include "fsys/clock.h"
#include "fsys/disk.h"
#include "fsys/file_system.h"
#include "fsys/run_user.h"
#include "run/run_context.h"
#include "screen/screen_output.h"

namespace trelk {

struct RunOptions {
  RunOptions() = default;
  RunOptions(DriveMap drive_map, std::string command_tail)
      : drives(std::move(drive_map)), tail(std::move(command_tail)) {}

  DriveMap drives;
  std::string tail;  // the command-line tail
  // --summary: the host path of the run's JSON summary, written at the end
  // and after the abort report (not when another run holds the lock);
  // empty for none.
  std::string summary_path;
  // "--summary -": the summary goes to this open descriptor (standard output)
  // instead; -1 for none.
  int summary_fd = -1;
  bool stats = false;      // --stats: a line of figures after the closing line
  int new_files_days = 0;  // --new-files DAYS; 0: no NEWFILES.TXT
  // The abort report is followed by its one-line form, for a log: standard
  // error is no terminal (a journal, a cron mail).
  bool failure_log_line = false;
  bool ascii_boxes = false;  // --ascii-boxes: frames of + - | = in every file written
  // The user the run works as (chosen and become before the run), for the
  // summary; unknown when not given.
  std::optional<RunUser> user;
  // Root kept because the board is root's (no --user): the tree the run's
  // plan names is examined before the lock is taken, and the run stops at a
  // folder another user can write (CheckTreeForRoot), touching nothing.
  bool check_tree_for_root = false;
  // Where the run leaves its count of host-path look-ups (FileSystem::lookups)
  // as it ends, for measures and tests; nothing when null.
  std::uint64_t* lookups = nullptr;
  // Each planned listing read and counted on a thread of its own while the
  // directory before it is written; needs a disk that reads from any thread
  // (PosixDisk). Off: every listing when its turn comes.
  bool read_ahead = false;
  // Where the run leaves how many listings it took as read ahead, for
  // measures and tests; nothing when null.
  int* listings_read_ahead = nullptr;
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
// report through output; the result is the exit status. notice gets the
// messages for stderr, a line each (joined by line ends, the last without):
// a configuration record that is too short, another run holds the board's
// lock, the summary could not be written after the abort report, a tree
// that a run staying root does not work on.
int RunBoard(const RunOptions& options, Disk& disk, Clock& clock, ScreenOutput& output,
             std::string* notice);

// Reads and decodes the configuration record (the file must exist); with
// file_size, also gives the file's length in bytes.
Configuration ReadConfiguration(const FileSystem& fs, std::string_view config_file_name,
                                std::int64_t* file_size = nullptr);

}  // namespace trelk
