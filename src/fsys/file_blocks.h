// A file's bytes as they stand, block by block, by DOS path: for joining
// files byte for byte, with no text rule applied.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "fsys/file_system.h"

namespace trelk {

// Reads the file at dos_path from its start, one buffer at a time, and passes
// each block read to take until the file ends or take returns false. A file
// of that name that is not there passes nothing and gives false, else true.
// A failure to examine, open or read the file throws, naming dos_path.
bool ReadFileBlocks(const FileSystem& fs, std::string_view dos_path, std::span<char> buffer,
                    const std::function<bool(std::string_view block)>& take);

}  // namespace trelk
