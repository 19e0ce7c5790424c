/*
 * Checks a store of listing tallies keyed by a file's metadata: a tally put in with Remember comes
 * back from Find only while the metadata still matches. Each test builds FileInfo values in memory
 * with Listing and tallies with Some, so no disk is touched. SetRunBegan has to come before
 * Remember, since a record is kept only if the file's change time lies far enough before the run's
 * start.
 */
#include "directory/listing_counts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace trelk {
namespace {

// Two calls with the same inode give equal metadata, so a test can alter one field and know that
// nothing else differs.
FileInfo Listing(std::uint64_t inode) {
  FileInfo file;
  file.exists = true;
  file.is_regular = true;
  file.device = 2049;
  file.inode = inode;
  file.size = 4096;
  file.mtime_seconds = 1'700'000'000;
  file.mtime_nanoseconds = 123'456'789;
  file.ctime_seconds = 1'700'000'001;
  file.ctime_nanoseconds = 987'654'321;
  return file;
}

// A moment after the listings' last change (see Listing).
constexpr std::int64_t kRunBegan = 1'700'000'010;

// The byte sums differ between the three entries, so a mix-up of online and off_line shows in the
// result.
Tallies Some(float files) {
  Tallies tallies;
  tallies.online = {files, 1000};
  tallies.deleted = {1, 20};
  tallies.off_line = {2, 30};
  return tallies;
}

TEST(ListingCounts, GivesTheCountOnlyForTheSameFileUnchanged) {
  struct Case {
    const char* what;
    std::function<void(FileInfo&)> change;
    bool found;
  };
  const Case cases[] = {
      {"the same file", [](FileInfo&) {}, true},
      {"another device", [](FileInfo& f) { ++f.device; }, false},
      {"another inode", [](FileInfo& f) { ++f.inode; }, false},
      {"another size", [](FileInfo& f) { ++f.size; }, false},
      {"written in the same second", [](FileInfo& f) { ++f.mtime_nanoseconds; }, false},
      {"written a second later", [](FileInfo& f) { ++f.mtime_seconds; }, false},
      {"its bits or owner changed", [](FileInfo& f) { ++f.ctime_nanoseconds; }, false},
      {"changed a second later", [](FileInfo& f) { ++f.ctime_seconds; }, false},
      {"no longer a file", [](FileInfo& f) { f.is_regular = false; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh store for each case, so no record from an earlier case can answer Find.
    ListingCounts counts;
    counts.SetRunBegan(kRunBegan, 0);
    counts.Remember(Listing(7), Some(12));
    FileInfo now = Listing(7);
    c.change(now);
    const std::optional<Tallies> found = counts.Find(now);
    ASSERT_EQ(found.has_value(), c.found);
    if (found) {
      EXPECT_EQ(found->online.file_count, 12);
      EXPECT_EQ(found->online.byte_sum, 1000);
      EXPECT_EQ(found->off_line.byte_sum, 30);
    }
  }
}

TEST(ListingCounts, KeepsNothingWithoutAChangeTimeAndStaysWithinItsSlots) {
  ListingCounts counts;
  counts.SetRunBegan(kRunBegan, 0);
  FileInfo untimed = Listing(3);
  // With the run's start set, a change time of zero would pass as long settled; it has to be
  // refused for being absent.
  untimed.ctime_seconds = 0;
  untimed.ctime_nanoseconds = 0;
  counts.Remember(untimed, Some(1));
  EXPECT_FALSE(counts.Find(untimed).has_value());
  // Find alone could miss a record that was stored but not matched; the size shows that none was
  // stored.
  EXPECT_EQ(counts.size(), 0U);

  // Many more listings than slots: the latest is always found, and the
  // records never outnumber the slots.
  for (std::uint64_t inode = 1; inode <= 3 * ListingCounts::kSlots; ++inode) {
    counts.Remember(Listing(inode), Some(static_cast<float>(inode)));
    const std::optional<Tallies> found = counts.Find(Listing(inode));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->online.file_count, static_cast<float>(inode));
  }
  EXPECT_LE(counts.size(), ListingCounts::kSlots);
  // Guards against listings crowding into a few slots, which the upper bound alone would let pass.
  EXPECT_GT(counts.size(), ListingCounts::kSlots / 2);
}

TEST(ListingCounts, RemembersOnlyAFileThatChangedAMomentBeforeTheRunBegan) {
  // The listing last changed at 1'700'000'001.987654321 (see Listing).
  constexpr std::int64_t kChanged = 1'700'000'001'987'654'321;
  constexpr std::int64_t kSettle = ListingCounts::kSettleNanoseconds;
  struct Case {
    const char* what;
    std::optional<std::int64_t> run_began;  // nanoseconds since the epoch
    bool remembered;
  };
  // The limit is inclusive: a gap of exactly kSettle is remembered, one nanosecond less is not.
  const Case cases[] = {
      {"the run's beginning unknown", std::nullopt, false},
      {"changed after the run began", kChanged - 1, false},
      {"changed as the run began", kChanged, false},
      {"changed within the moment before", kChanged + kSettle - 1, false},
      {"changed the moment before", kChanged + kSettle, true},
      {"changed long before", kChanged + 3600 * 1'000'000'000LL, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListingCounts counts;
    // Splits into seconds and nanoseconds: kChanged - 1 gives 1'700'000'001 and 987'654'320.
    // Without a value the call is left out, which is the unknown case.
    if (c.run_began) counts.SetRunBegan(*c.run_began / 1'000'000'000, *c.run_began % 1'000'000'000);
    counts.Remember(Listing(7), Some(12));
    EXPECT_EQ(counts.Find(Listing(7)).has_value(), c.remembered);
    EXPECT_EQ(counts.size(), c.remembered ? 1U : 0U);
  }
}

}  // namespace
}  // namespace trelk
