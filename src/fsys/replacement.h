// The last steps of replacing a file through a temporary beside it, in the
// order that keeps the target whole whatever happens: the target's permission
// bits onto the temporary, the temporary synced to the disk and closed, then
// renamed over the target.
#pragma once

#include <string>
#include <string_view>

#include "fsys/disk.h"

namespace trelk {

struct ReplacementResult {
  int err = 0;                // 0 when the target is now the temporary's text
  std::string_view step;      // the step that failed: "replace", "sync" or "close"
};

// fd is the open temporary at temp_path, fully written. It is closed (and set
// to -1) once the close is reached; on a failure before that it stays open.
// On failure the temporary is left for the caller to remove; the target is
// untouched.
ReplacementResult CommitReplacement(Disk& disk, int& fd, const std::string& temp_path,
                                    const std::string& target_path);

}  // namespace trelk
