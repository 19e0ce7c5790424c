/*
 * Remembers the tallies of listings in a table of fixed size, and gives them back while a file's
 * identity, size and times are unchanged. Device and inode pick a set of kWays neighbouring slots,
 * and Remember and Find look only there. Until SetRunBegan has set the cutoff, Remember stores
 * nothing.
 */
#include "directory/listing_counts.h"

namespace trelk {

std::size_t ListingCounts::SetOf(const FileInfo& file) {
  std::uint64_t h = file.inode * 0x9E3779B97F4A7C15ULL ^ file.device;
  h ^= h >> 29;
  // The remainder picks a set and the product is its first slot: were kWays 4, set 3 would begin
  // at slot 12.
  return static_cast<std::size_t>(h % (kSlots / kWays)) * kWays;
}

bool ListingCounts::Same(const Record& record, const FileInfo& file) {
  return record.made != 0 && record.device == file.device && record.inode == file.inode &&
         record.size == file.size && record.mtime_seconds == file.mtime_seconds &&
         record.mtime_nanoseconds == static_cast<std::uint32_t>(file.mtime_nanoseconds) &&
         record.ctime_seconds == file.ctime_seconds &&
         record.ctime_nanoseconds == static_cast<std::uint32_t>(file.ctime_nanoseconds);
}

void ListingCounts::SetRunBegan(std::int64_t seconds, std::int64_t nanoseconds) {
  // The cutoff lies kSettleNanoseconds before the run's start, and a file changed after it is not
  // remembered.
  settled_before_ = seconds * 1'000'000'000 + nanoseconds - kSettleNanoseconds;
}

bool ListingCounts::Settled(const FileInfo& file) const {
  // A change time of zero would come before any ordinary cutoff, so it is refused outright.
  if (!settled_before_ || (file.ctime_seconds == 0 && file.ctime_nanoseconds == 0)) return false;
  return file.ctime_seconds * 1'000'000'000 + file.ctime_nanoseconds <= *settled_before_;
}

void ListingCounts::Remember(const FileInfo& file, const Tallies& tallies) {
  if (!file.exists || !file.is_regular || !Settled(file)) return;
  if (slots_.empty()) slots_.resize(kSlots);
  // The file's own slot where it has one (an older count of it), else the
  // set's unused or oldest.
  Record* record = nullptr;
  const std::size_t first = SetOf(file);
  for (std::size_t i = first; i < first + kWays; ++i) {
    Record& slot = slots_[i];
    if (slot.made != 0 && slot.device == file.device && slot.inode == file.inode) {
      record = &slot;
      break;
    }
    // An unused slot has made 0 and so wins over a used one: of 7, 0, 3 and 9 the second is taken.
    // The scan still goes on, since the file's own slot may come later.
    if (record == nullptr || slot.made < record->made) record = &slot;
  }
  record->device = file.device;
  record->inode = file.inode;
  record->size = file.size;
  record->mtime_seconds = file.mtime_seconds;
  record->mtime_nanoseconds = static_cast<std::uint32_t>(file.mtime_nanoseconds);
  record->ctime_seconds = file.ctime_seconds;
  record->ctime_nanoseconds = static_cast<std::uint32_t>(file.ctime_nanoseconds);
  record->tallies = tallies;
  record->made = ++records_made_;
}

std::optional<Tallies> ListingCounts::Find(const FileInfo& now) const {
  if (slots_.empty() || !now.exists || !now.is_regular) return std::nullopt;
  const std::size_t first = SetOf(now);
  for (std::size_t i = first; i < first + kWays; ++i) {
    if (Same(slots_[i], now)) return slots_[i].tallies;
  }
  return std::nullopt;
}

std::size_t ListingCounts::size() const {
  std::size_t used = 0;
  for (const Record& record : slots_) used += record.made != 0 ? 1 : 0;
  return used;
}

}  // namespace trelk
