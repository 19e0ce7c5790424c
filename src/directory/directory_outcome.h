// What one directory's pass found and did, handed as a value to the outputs:
// its paths, its state, its counts, its backup and what it wrote.
#pragma once

#include <cstdint>
#include <string>

#include "base/tallies.h"

namespace trelk {

// A directory's state in the run (the board's DirectoryState 0, 1 and 2).
enum class DirectoryState {
  kIncludePresent,  // the listing already carried its include line: no backup made
  kProcessed,       // processed in full (a complete BackupFile made)
  kHandled,         // its HeaderFile was written earlier in this run: counted only
};

// The directories of a conference: those of its directory list file, then
// the recent uploads (number 1000) and the private uploads (number 1001).
enum class DirectoryKind { kListed, kRecentUploads, kPrivateUploads };

inline constexpr int kRecentUploadsNumber = 1000;
inline constexpr int kPrivateUploadsNumber = 1001;

// How the kinds differ; the pass runs every kind through one sequence.
struct DirectoryRules {
  // The HeaderFile in the TRELK subdirectory beside the listing (else
  // beside the listing itself, its path and ".TKL").
  bool header_in_subdirectory;
  // The index line stands even when the listing is missing.
  bool indexed_when_missing;
  // The lines go into the listing being assembled (else its page is only
  // closed). By kind, not by number: directories 1000, 1001, ... of a long
  // directory list are listed like the others.
  bool lines_listed;
  // Counted into the conference's running totals.
  bool counted;
};

inline DirectoryRules RulesFor(DirectoryKind kind) {
  switch (kind) {
    case DirectoryKind::kListed:
      return {true, false, true, true};
    case DirectoryKind::kRecentUploads:
      return {false, true, true, true};
    case DirectoryKind::kPrivateUploads:
      break;
  }
  return {false, true, false, false};
}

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
