#include "fsys/replacement.h"

namespace trelk {

ReplacementResult PrepareReplacement(Disk& disk, const std::string& temp_path,
                                     const std::string& target_path) {
  FileInfo target;
  if (int err = disk.Stat(target_path, &target); err != 0) return {err, "replace"};
  if (target.exists) {
    if (int err = disk.SetMode(temp_path, target.mode); err != 0) return {err, "replace"};
  }
  return {};
}

ReplacementResult FinishReplacement(Disk& disk, int& fd, const std::string& temp_path,
                                    const std::string& target_path, bool synced) {
  if (!synced) {
    if (int err = disk.Sync(fd); err != 0) return {err, "sync"};
  }
  const int closed = disk.Close(fd);
  fd = -1;
  if (closed != 0) return {closed, "close"};
  if (int err = disk.Rename(temp_path, target_path); err != 0) return {err, "replace"};
  return {};
}

ReplacementResult CommitReplacement(Disk& disk, int& fd, const std::string& temp_path,
                                    const std::string& target_path) {
  if (const ReplacementResult prepared = PrepareReplacement(disk, temp_path, target_path);
      prepared.err != 0) {
    return prepared;
  }
  return FinishReplacement(disk, fd, temp_path, target_path);
}

}  // namespace trelk
