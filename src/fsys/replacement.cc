/*
 * Carries a finished temporary over its target in two stages, each stopping at the first failing
 * Disk call and returning its error with the step's name. Preparing works on the open descriptor,
 * so it must come before finishing, which closes it. CommitReplacement chains the two and returns
 * a preparing error before anything is synced or renamed.
 */
#include "fsys/replacement.h"

namespace trelk {

ReplacementResult PrepareReplacement(Disk& disk, int fd, const std::string& target_path) {
  FileInfo target;
  if (int err = disk.StatEntry(target_path, &target); err != 0) return {err, "replace"};
  if (target.exists && target.is_regular) {
    if (int err = disk.Adopt(fd, target); err != 0) return {err, "replace"};
  }
  return {};
}

ReplacementResult PrepareReplacement(Disk& disk, int fd, const std::string& target_path,
                                     FileInfo* prepared, bool folder_owner) {
  FileInfo target;
  if (int err = disk.StatEntry(target_path, &target); err != 0) return {err, "replace"};
  if (target.exists && target.is_regular) {
    if (int err = disk.AdoptAndStat(fd, target, prepared); err != 0) return {err, "replace"};
    return {};
  }
  // The file it was made to replace is gone, or is no file: it is a file
  // made new, as if no file had stood there.
  if (folder_owner) {
    if (int err = disk.TakeFolderOwner(fd, target_path); err != 0) return {err, "replace"};
  }
  if (int err = disk.StatOpen(fd, prepared); err != 0) return {err, "replace"};
  return {};
}

ReplacementResult FinishReplacement(Disk& disk, int& fd, const std::string& temp_path,
                                    const std::string& target_path, bool synced) {
  if (!synced) {
    if (int err = disk.Sync(fd); err != 0) return {err, "sync"};
  }
  // fd is cleared before the result is looked at, so a caller cleaning up after a failed close or
  // rename cannot close the same number twice.
  const int closed = disk.Close(fd);
  fd = -1;
  if (closed != 0) return {closed, "close"};
  // A failed rename reports "replace", as a failed preparation does; after CommitReplacement, fd
  // tells them apart, being -1 only once the close was reached.
  if (int err = disk.Rename(temp_path, target_path); err != 0) return {err, "replace"};
  return {};
}

ReplacementResult CommitReplacement(Disk& disk, int& fd, const std::string& temp_path,
                                    const std::string& target_path) {
  if (const ReplacementResult prepared = PrepareReplacement(disk, fd, target_path);
      prepared.err != 0) {
    return prepared;
  }
  return FinishReplacement(disk, fd, temp_path, target_path);
}

}  // namespace trelk
