/*
 * Keeps device and inode pairs of written files, so a later lookup matches the file itself,
 * whatever path led to it.
 */
#include "directory/header_registry.h"

#include "fsys/disk.h"

namespace trelk {

void HeaderRegistry::Remember(const FileInfo& written) {
  if (written.exists && written.is_regular) written_.emplace(written.device, written.inode);
}

bool HeaderRegistry::WrittenThisRun(const FileInfo& file) const {
  return file.exists && file.is_regular && file.size > 0 &&
         written_.count({file.device, file.inode}) > 0;
}

}  // namespace trelk
