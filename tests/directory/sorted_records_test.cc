#include "directory/sorted_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

namespace trelk {
namespace {

struct Entry {
  std::uint64_t key = 0;
  int value = 0;
  bool operator<(const Entry& other) const { return key < other.key; }
};

// Against a map, through enough records to make and merge many runs: every
// key put is found with its last value, and no other key is.
TEST(SortedRecords, FindsWhatAMapFinds) {
  for (const std::uint64_t range : {50u, 5000u, 1u << 30}) {
    SortedRecords<Entry> records;
    std::map<std::uint64_t, int> expected;
    std::mt19937_64 random(range);
    for (int i = 0; i < 20000; ++i) {
      const std::uint64_t key = random() % range;
      records.Put({key, i});
      expected[key] = i;
      if (i % 97 == 0) {
        const std::uint64_t probe = random() % range;
        const Entry* found = records.Find({probe, 0});
        const auto it = expected.find(probe);
        ASSERT_EQ(found != nullptr, it != expected.end()) << range << " " << probe;
        if (found != nullptr) {
          EXPECT_EQ(found->value, it->second);
        }
      }
    }
    EXPECT_EQ(records.size(), expected.size()) << range;
    for (const auto& [key, value] : expected) {
      const Entry* found = records.Find({key, 0});
      ASSERT_NE(found, nullptr) << range << " " << key;
      EXPECT_EQ(found->value, value) << key;
    }
    EXPECT_EQ(records.Find({range + 1, 0}), nullptr);
  }
}

}  // namespace
}  // namespace trelk
