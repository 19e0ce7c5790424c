// The HeaderFiles this run has written, by file identity (device and inode),
// so that "already handled in this run" holds on every file system and clock,
// and one file reached through two spellings counts once.
#pragma once

#include <cstdint>
#include <string_view>
#include <tuple>

#include "directory/sorted_records.h"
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
  struct Written {
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
    bool operator<(const Written& other) const {
      return std::tie(inode, device) < std::tie(other.inode, other.device);
    }
  };
  SortedRecords<Written> written_;  // 16 bytes a HeaderFile
};

}  // namespace trelk
