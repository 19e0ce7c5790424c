// The command line:
//   trelk [--board DIR] [--drive X:=DIR]... [--user NAME] [--new-files DAYS] [--quiet]
//         [--check] [--dry-run] [--audit [--files-in FILE]] [--summary FILE] [--stats]
//         [--ascii-boxes] [WORD...]
// The words after the options, joined by single blanks, are the command-line
// tail that selects TRELK<suffix>.CNF and CONF<suffix>.TKL.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fsys/file_system.h"

namespace trelk {

struct CommandLine {
  DriveMap drives;
  std::string board;  // the board's main directory; empty: the current directory
  std::string tail;   // the words joined by single blanks
  bool help = false;
  bool version = false;
  bool quiet = false;
  bool check = false;
  bool dry_run = false;    // --dry-run: the run done on a scratch copy, its changes listed
  bool audit = false;      // --audit: the listings against the files on disk
  std::string files_in;    // --files-in FILE (with --audit): where listings' files are kept
  std::string user;        // --user: whom a run started as root works as; empty: the board's owner
  std::string summary;     // --summary FILE: the JSON summary's path; empty for none
  bool stats = false;      // --stats
  int new_files_days = 0;  // --new-files DAYS; 0: no list of new files
  std::string error;       // a usage error, one line; empty when the line is good
  // --ascii-boxes: plain-ASCII frames in the files written
  bool ascii_boxes = false;
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);  // args without argv[0]

// Adds a --drive mapping "X:=DIR" (a letter, a non-empty directory) to
// drives, for every program that takes one; the error to show, or empty. A
// second mapping of a drive is a mistake in the job, not a choice.
std::string AddDriveMapping(std::string_view spec, DriveMap& drives);

// The names a command-line tail selects. The tail's leading blanks are
// skipped and a to z upper-cased; the suffix is that with its trailing blanks
// removed.
struct RunFileNames {
  std::string command_suffix;
  std::string config_file_name;
  std::string selection_file_name;
};
RunFileNames DeriveFileNames(std::string_view tail);

std::string UsageText();

}  // namespace trelk
