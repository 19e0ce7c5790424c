#include "fsys/folder_files.h"

#include <algorithm>

namespace trelk {

int ReadFolderFiles(const FileSystem& fs, const std::string& host_folder,
                    std::vector<FolderFile>* files) {
  files->clear();
  std::vector<std::string> names;
  if (const int err = fs.disk().ListDirectory(host_folder, &names); err != 0) return err;
  std::sort(names.begin(), names.end());
  const std::string prefix = host_folder == "/" ? "/" : host_folder + "/";
  for (std::string& name : names) {
    const FileInfo info = fs.Stat(prefix + name);
    if (!info.exists || !info.is_regular) continue;
    files->push_back(FolderFile{std::move(name), info.size, info.mtime_seconds});
  }
  return 0;
}

}  // namespace trelk
