#include "directory/listing_counts.h"

namespace trelk {

std::size_t ListingCounts::SlotOf(const FileInfo& file) {
  std::uint64_t h = file.inode * 0x9E3779B97F4A7C15ULL ^ file.device;
  h ^= h >> 29;
  return static_cast<std::size_t>(h % kSlots);
}

bool ListingCounts::Same(const Record& record, const FileInfo& file) {
  return record.used && record.device == file.device && record.inode == file.inode &&
         record.size == file.size && record.mtime_seconds == file.mtime_seconds &&
         record.mtime_nanoseconds == static_cast<std::uint32_t>(file.mtime_nanoseconds) &&
         record.ctime_seconds == file.ctime_seconds &&
         record.ctime_nanoseconds == static_cast<std::uint32_t>(file.ctime_nanoseconds);
}

void ListingCounts::SetRunBegan(std::int64_t seconds, std::int64_t nanoseconds) {
  settled_before_ = seconds * 1'000'000'000 + nanoseconds - kSettleNanoseconds;
}

bool ListingCounts::Settled(const FileInfo& file) const {
  if (!settled_before_ || (file.ctime_seconds == 0 && file.ctime_nanoseconds == 0)) return false;
  return file.ctime_seconds * 1'000'000'000 + file.ctime_nanoseconds <= *settled_before_;
}

void ListingCounts::Remember(const FileInfo& file, const Tallies& tallies) {
  if (!file.exists || !file.is_regular || !Settled(file)) return;
  if (slots_.empty()) slots_.resize(kSlots);
  Record& record = slots_[SlotOf(file)];
  record.device = file.device;
  record.inode = file.inode;
  record.size = file.size;
  record.mtime_seconds = file.mtime_seconds;
  record.mtime_nanoseconds = static_cast<std::uint32_t>(file.mtime_nanoseconds);
  record.ctime_seconds = file.ctime_seconds;
  record.ctime_nanoseconds = static_cast<std::uint32_t>(file.ctime_nanoseconds);
  record.tallies = tallies;
  record.used = true;
}

std::optional<Tallies> ListingCounts::Find(const FileInfo& now) const {
  if (slots_.empty() || !now.exists || !now.is_regular) return std::nullopt;
  const Record& record = slots_[SlotOf(now)];
  if (!Same(record, now)) return std::nullopt;
  return record.tallies;
}

std::size_t ListingCounts::size() const {
  std::size_t used = 0;
  for (const Record& record : slots_) used += record.used ? 1 : 0;
  return used;
}

}  // namespace trelk
