// The files a host folder holds, read with one listing of its names: for
// comparing a listing's lines with what is on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fsys/file_system.h"

namespace trelk {

struct FolderFile {
  std::string name;  // as the host spells it
  std::int64_t size = 0;
  std::int64_t mtime_seconds = 0;
};

// The regular files of the folder at host_folder (a symbolic link counts as
// the file it leads to; subfolders, links that lead nowhere, FIFOs and
// devices are left out), in the order of their names' bytes. Returns the
// errno of a folder that cannot be read (0 when it was read).
int ReadFolderFiles(const FileSystem& fs, const std::string& host_folder,
                    std::vector<FolderFile>* files);

}  // namespace trelk
