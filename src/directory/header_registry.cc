/*
 * Stores written files by device and inode alone and tests the size only at lookup, so one
 * remembered while empty matches once it has content.
 */
#include "directory/header_registry.h"

#include "fsys/disk.h"

namespace trelk {

void HeaderRegistry::Remember(const FileInfo& written) {
  if (written.exists && written.is_regular) written_.Put({written.device, written.inode});
}

bool HeaderRegistry::WrittenThisRun(const FileInfo& file) const {
  return file.exists && file.is_regular && file.size > 0 &&
         written_.Find({file.device, file.inode}).has_value();
}

}  // namespace trelk
