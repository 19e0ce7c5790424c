// The HeaderFiles this run has written, by file identity (device and inode),
// so that "already handled in this run" holds on every file system and clock,
// and one file reached through two spellings counts once.
#pragma once

#include <cstdint>
#include <set>
#include <string_view>
#include <utility>

#include "fsys/file_system.h"

namespace trelk {

class HeaderRegistry {
 public:
  // Records the HeaderFile just written at dos_path.
  void Remember(const FileSystem& fs, std::string_view dos_path);
  // True when the file at dos_path exists, is not empty and was written by
  // this run.
  bool WrittenThisRun(const FileSystem& fs, std::string_view dos_path) const;

 private:
  std::set<std::pair<std::uint64_t, std::uint64_t>> written_;
};

}  // namespace trelk
