#include "directory/packed_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace trelk {
namespace {

struct Entry {
  std::uint64_t key = 0;
  std::int64_t value = 0;

  static constexpr std::size_t kFields = 2;
  static constexpr std::size_t kKeys = 1;
  void ToFields(std::uint64_t* fields) const {
    fields[0] = key;
    fields[1] = static_cast<std::uint64_t>(value);
  }
  static Entry FromFields(const std::uint64_t* fields) {
    return {fields[0], static_cast<std::int64_t>(fields[1])};
  }
};

// Against a map, through enough records to make and merge many runs: every
// key put is found with its last value (negative ones too, and a key put
// again with its old value), and no other key is.
TEST(PackedRecords, FindsWhatAMapFinds) {
  for (const std::uint64_t range : {50u, 5000u, 1u << 30}) {
    PackedRecords<Entry> records;
    std::map<std::uint64_t, std::int64_t> expected;
    std::mt19937_64 random(range);
    for (int i = 0; i < 20000; ++i) {
      const std::uint64_t key = random() % range;
      const std::int64_t value = i % 3 == 0 ? -i : i % 3 == 1 ? std::int64_t{1} << 62 : i;
      records.Put({key, value});
      expected[key] = value;
      if (i % 97 == 0) {
        const std::uint64_t probe = random() % range;
        const std::optional<Entry> found = records.Find({probe, 0});
        const auto it = expected.find(probe);
        ASSERT_EQ(found.has_value(), it != expected.end()) << range << " " << probe;
        if (found) {
          EXPECT_EQ(found->value, it->second);
        }
      }
    }
    EXPECT_EQ(records.size(), expected.size()) << range;
    for (const auto& [key, value] : expected) {
      const std::optional<Entry> found = records.Find({key, 0});
      ASSERT_TRUE(found) << range << " " << key;
      EXPECT_EQ(found->value, value) << key;
    }
    EXPECT_FALSE(records.Find({range + 1, 0}));
    EXPECT_FALSE(records.Find({~std::uint64_t{0}, 0}));
  }
}

struct Identity {
  std::uint64_t device = 0, inode = 0, size = 0, seconds = 0, nanoseconds = 0;
  static constexpr std::size_t kFields = 5;
  static constexpr std::size_t kKeys = 5;
  void ToFields(std::uint64_t* f) const {
    f[0] = device;
    f[1] = inode;
    f[2] = size;
    f[3] = seconds;
    f[4] = nanoseconds;
  }
  static Identity FromFields(const std::uint64_t* f) { return {f[0], f[1], f[2], f[3], f[4]}; }
};

// What the run keeps of each listing it rewrote: a device, an inode close to
// the last, a size and a date. 50,000 of them take a few bytes each, not the
// 40 of their fields.
TEST(PackedRecords, IdentitiesOfABoardTakeAFewBytesEach) {
  PackedRecords<Identity> records;
  std::vector<Identity> put;
  std::mt19937_64 random(7);
  constexpr int kListings = 50000;
  for (int i = 0; i < kListings; ++i) {
    put.push_back({66306, 1'000'000u + 3u * static_cast<std::uint64_t>(i), 400 + random() % 2000,
                   1'798'000'000 + random() % 60, random() % 1'000'000'000});
    records.Put(put.back());
  }
  EXPECT_EQ(records.size(), std::size_t{kListings});
  EXPECT_LT(records.bytes(), std::size_t{kListings} * 16);
  for (std::size_t i = 0; i < put.size(); i += 7) {
    Identity other = put[i];
    EXPECT_TRUE(records.Find(other)) << i;
    ++other.size;  // written in place since
    EXPECT_FALSE(records.Find(other)) << i;
  }
}

}  // namespace
}  // namespace trelk
