// The counts of the listings this run read, by the file each was read from,
// so that a listing several records name is read once while it stays the
// same file: the same device and inode, size, and modification and change
// times to the nanosecond, for a file last changed a moment before the run
// began (see kSettleNanoseconds). A compact record a listing, not its text, in a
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
  // Records at most, in sets of kWays: a file's identity picks its set, and a
  // new record takes the set's oldest slot.
  static constexpr std::size_t kSlots = 2048;
  static constexpr std::size_t kWays = 4;

  // Files' times step with the kernel's coarse clock (a tick of up to 10 ms):
  // two changes within one tick leave a file's times as the first left them.
  // So only a file last changed this long before the run began is known
  // unchanged by its times; one changed since is read again each time.
  static constexpr std::int64_t kSettleNanoseconds = 100'000'000;

  // The moment the run began, by the clock that stamps the files' times (no
  // count is remembered until it is given).
  void SetRunBegan(std::int64_t seconds, std::int64_t nanoseconds);

  // The count of file, read as it was (what its open found): a file whose
  // disk does not tell its change time, or that changed less than
  // kSettleNanoseconds before the run began, is not remembered.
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
    std::uint64_t made = 0;  // when it was made, in records: 0 for an unused slot
  };
  static bool Same(const Record& record, const FileInfo& file);
  // Whether the file's last change lies kSettleNanoseconds or more before the
  // run began.
  bool Settled(const FileInfo& file) const;
  // The first slot of the file's set.
  static std::size_t SetOf(const FileInfo& file);

  // The last moment a file may have changed to be remembered, in nanoseconds
  // since the epoch; none until SetRunBegan.
  std::optional<std::int64_t> settled_before_;
  std::vector<Record> slots_;  // made at the first record
  std::uint64_t records_made_ = 0;
};

}  // namespace trelk
