#include "directory/header_registry.h"

#include "fsys/disk.h"

namespace trelk {

namespace {

// The file's identity, when dos_path names an existing regular file.
bool Identify(const FileSystem& fs, std::string_view dos_path, FileInfo* info) {
  return fs.disk().Stat(fs.HostPath(dos_path), info) == 0 && info->exists && info->is_regular;
}

}  // namespace

void HeaderRegistry::Remember(const FileSystem& fs, std::string_view dos_path) {
  FileInfo info;
  if (Identify(fs, dos_path, &info)) written_.emplace(info.device, info.inode);
}

bool HeaderRegistry::WrittenThisRun(const FileSystem& fs, std::string_view dos_path) const {
  FileInfo info;
  return Identify(fs, dos_path, &info) && info.size > 0 &&
         written_.count({info.device, info.inode}) > 0;
}

}  // namespace trelk
