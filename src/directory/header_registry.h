// The HeaderFiles this run has written, by file identity (device and inode),
// so that "already handled in this run" holds on every file system and clock,
// and one file reached through two spellings counts once.
#pragma once

#include <cstdint>
#include <string_view>

#include "directory/packed_records.h"
#include "fsys/file_system.h"

namespace trelk {

class HeaderRegistry {
 public:
  // Records the HeaderFile just written, as its file told when opened.
  void Remember(const FileInfo& written);
  // True when the file, as it told when opened, is a regular file, not
  // empty, and was written by this run.
  bool WrittenThisRun(const FileInfo& file) const;

  // The bytes held, for the run's memory figures and the tests.
  std::size_t bytes() const { return written_.bytes(); }

 private:
  struct Written {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    static constexpr std::size_t kFields = 2;
    static constexpr std::size_t kKeys = 2;
    void ToFields(std::uint64_t* fields) const {
      fields[0] = device;
      fields[1] = inode;
    }
    static Written FromFields(const std::uint64_t* fields) { return {fields[0], fields[1]}; }
  };
  PackedRecords<Written> written_;  // a few bytes a HeaderFile
};

}  // namespace trelk
