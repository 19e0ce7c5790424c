// What one directory's pass found and did, handed as a value to the outputs:
// its paths, its state, its counts, its backup and what it wrote.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/tallies.h"
#include "plan/directory_kind.h"

namespace trelk {

// A directory's state in the run (the board's DirectoryState 0, 1 and 2).
enum class DirectoryState {
  kIncludePresent,  // the listing already carried its include line: no backup made
  kProcessed,       // processed in full (a complete BackupFile made)
  kHandled,         // its HeaderFile was written earlier in this run: counted only
};

// A file as the host names it (empty when not known), and its size.
struct HostFile {
  std::string host_path;
  std::int64_t size = 0;
};

struct DirectoryOutcome {
  DirectoryKind kind = DirectoryKind::kListed;
  int number = 0;           // 1 up, 1000 or 1001: the HeaderFile's include number
  int summary_number = 0;   // the number of its line in the DirectoryListFile and the Bulletin
  bool summarised = false;  // whether it has that line (when found)
  int conference_number = 0;

  std::string listing_path;         // as the record stores it (trailing blanks included)
  std::string description;          // as the record stores it, or composed for the uploads
  std::string listing_description;  // the banner's: trimmed, the conference named after 1
  std::string header_path;          // the HeaderFile's DOS path
  // The files as the pass opened or wrote them, for outputs that name them
  // without looking them up again: the listing when found (its size as
  // rewritten, when rewritten), the HeaderFile when written, the BackupFile
  // when made.
  HostFile listing_file, header_file, backup_file;

  bool empty = false;  // not found: the listing is there but holds nothing
  bool found = false;  // the listing is there, with content; nothing below is set otherwise
  DirectoryState state = DirectoryState::kProcessed;
  Tallies tallies;
  // The page the index line of the listing being assembled names (set as
  // the directory is indexed, with MakeAllFiles "Y").
  std::optional<float> indexed_page;
  bool header_written = false;
  bool rewritten = false;    // the listing was rewritten with its include line
  std::string backup_path;   // the BackupFile made, empty when none
  bool backup_kept = false;  // and whether it stays after the directory
  // The lines the copy passed on, from the first file line to the end (0
  // when it passed none: no file line, or nothing wanted them).
  std::int64_t lines_copied = 0;

  // Fresh: not handled before in this run, so processed now.
  bool Fresh() const { return state != DirectoryState::kHandled; }
};

}  // namespace trelk
