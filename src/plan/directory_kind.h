// The kinds of directory a conference has and how the run treats each.
#pragma once

namespace trelk {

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
      return {.header_in_subdirectory = true,
              .indexed_when_missing = false,
              .lines_listed = true,
              .counted = true};
    case DirectoryKind::kRecentUploads:
      return {.header_in_subdirectory = false,
              .indexed_when_missing = true,
              .lines_listed = true,
              .counted = true};
    case DirectoryKind::kPrivateUploads:
      break;
  }
  return {.header_in_subdirectory = false,
          .indexed_when_missing = true,
          .lines_listed = false,
          .counted = false};
}

}  // namespace trelk
