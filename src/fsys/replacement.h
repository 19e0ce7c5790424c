// The last steps of replacing a file through a temporary beside it, in the
// order that keeps the target whole whatever happens: the target's permission
// bits (and its owner and group, where the process may set them) onto the
// temporary, the temporary synced to the disk and closed, then
// renamed over the target.
#pragma once

#include <string>
#include <string_view>

#include "fsys/disk.h"

namespace trelk {

struct ReplacementResult {
  int err = 0;            // 0 when the step succeeded
  std::string_view step;  // the step that failed: "replace", "sync" or "close"
};

// The first step, once the temporary open as fd is fully written: it takes
// the permission bits, owner and group of an existing target. A symbolic link
// at the target's name is not followed: the new file replaces the link (or
// FIFO, or any other thing that is not a regular file), and keeps what it
// was made with.
ReplacementResult PrepareReplacement(Disk& disk, int fd, const std::string& target_path);
// The same, and *prepared what the temporary is then (as StatOpen tells it).
// folder_owner: the temporary was made without its folder's owner
// (OpenMode::kWriteReplacing), and takes it where it takes no target's.
ReplacementResult PrepareReplacement(Disk& disk, int fd, const std::string& target_path,
                                     FileInfo* prepared, bool folder_owner = false);

// The rest: fd (the open temporary) is synced and closed (and set to -1 once
// the close is reached; on a failure before that it stays open), then the
// temporary is renamed over the target. On failure the temporary is left for
// the caller to remove; the target is untouched. A temporary already synced
// (with its whole file system) is only closed and renamed.
ReplacementResult FinishReplacement(Disk& disk, int& fd, const std::string& temp_path,
                                    const std::string& target_path, bool synced = false);

// Both steps at once.
ReplacementResult CommitReplacement(Disk& disk, int& fd, const std::string& temp_path,
                                    const std::string& target_path);

}  // namespace trelk
