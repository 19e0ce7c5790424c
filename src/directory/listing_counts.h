// The counts of the listings this run read, by the file each was read from,
// so that a listing several records name is read once while it stays the
// same file: the same device and inode, size, and modification and change
// times to the nanosecond. A compact record a listing, not its text, in a
// table of fixed size: a listing whose record another took is read again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/tallies.h"
#include "fsys/disk.h"

namespace trelk {

class ListingCounts {
 public:
  // Records at most, each in the slot its identity picks.
  static constexpr std::size_t kSlots = 2048;

  // The count of file, read as it was (what its open found): a file whose
  // disk does not tell its change time is not remembered.
  void Remember(const FileInfo& file, const Tallies& tallies);
  // The count remembered for the file that stands as now, if it is the same
  // file unchanged.
  std::optional<Tallies> Find(const FileInfo& now) const;

  // The records held, for the tests.
  std::size_t size() const;

 private:
  struct Record {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtime_seconds = 0;
    std::int64_t ctime_seconds = 0;
    std::uint32_t mtime_nanoseconds = 0;
    std::uint32_t ctime_nanoseconds = 0;
    Tallies tallies;
    bool used = false;
  };
  static bool Same(const Record& record, const FileInfo& file);
  static std::size_t SlotOf(const FileInfo& file);

  std::vector<Record> slots_;  // made at the first record
};

}  // namespace trelk
