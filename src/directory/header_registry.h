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
  // Records the HeaderFile just written, as its file told when opened.
  void Remember(const FileInfo& written);
  // True when the file, as it told when opened, is a regular file, not
  // empty, and was written by this run.
  bool WrittenThisRun(const FileInfo& file) const;

 private:
  std::set<std::pair<std::uint64_t, std::uint64_t>> written_;
};

}  // namespace trelk
