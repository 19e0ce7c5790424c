// The counts of one directory by status, and the conference's running totals.
#pragma once

#include <array>
#include <cstdint>

namespace trelk {

struct TallyEntry {
  float file_count = 0;       // single precision, as the board's totals always were
  std::int64_t byte_sum = 0;  // 64-bit: a directory of more than 2 GiB is ordinary
};

// Entries 1 online, 2 deleted, 3 off-line (the current directory) and 4 the
// conference's running totals (online files, online kilobytes). Entry 0 is
// unused, so that every entry keeps its number 1 to 4.
struct Tallies {
  static constexpr int kOnline = 1, kDeleted = 2, kOffLine = 3, kRunning = 4;
  std::array<TallyEntry, 5> entry{};

  TallyEntry& operator[](int k) { return entry[static_cast<std::size_t>(k)]; }
  const TallyEntry& operator[](int k) const { return entry[static_cast<std::size_t>(k)]; }
  void ClearDirectory() {
    for (int k = 1; k <= 3; ++k) (*this)[k] = TallyEntry{};
  }
};

}  // namespace trelk
