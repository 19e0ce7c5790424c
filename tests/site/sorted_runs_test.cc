// Runs of sorted lines spilled to work files and merged back a bucket at a
// time, as the site sorts its names and words.
#include "site/sorted_runs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fsys/disk.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::TempDir;

int KeyOrder(std::string_view a, std::string_view b) { return a.compare(b); }
// The first byte alone: most keys here leave the order to KeyOrder.
std::uint64_t FirstByte(std::string_view key) {
  return key.empty() ? 0 : static_cast<unsigned char>(key[0]);
}

// Each run's lines (bucket, line), in the order they are added.
using RunLines = std::vector<std::pair<std::size_t, std::string>>;

std::vector<SpilledRun> Spill(Disk& disk, const TempDir& dir, const std::vector<RunLines>& runs,
                              std::size_t buckets) {
  std::vector<SpilledRun> spilled;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    SpilledRunWriter writer(disk, dir.Path(".run." + std::to_string(r)), buckets);
    for (const auto& [bucket, line] : runs[r]) writer.Add(bucket, line);
    spilled.push_back(writer.Finish());
  }
  return spilled;
}

// Each line merged, with the run it came from: "line@run".
std::vector<std::string> Merged(Disk& disk, const std::vector<SpilledRun>& runs,
                                std::size_t bucket) {
  std::vector<std::string> lines;
  MergeBucket(disk, runs, bucket, KeyOrder, FirstByte, [&](std::string_view line, std::size_t run) {
    lines.push_back(std::string(line) + "@" + std::to_string(run));
  });
  return lines;
}

TEST(SortedRuns, ABucketOfEveryRunMergesInOrderAndEqualKeysKeepTheirs) {
  const std::string long_line = "m\t" + std::string(200'000, 'x');  // longer than a block
  const struct {
    const char* what;
    std::vector<RunLines> runs;
    std::size_t buckets, bucket;
    std::vector<std::string> merged;
  } kCases[] = {
      {"two runs interleave",
       {{{0, "a"}, {0, "c"}, {0, "e"}}, {{0, "b"}, {0, "d"}}},
       1,
       0,
       {"a@0", "b@1", "c@0", "d@1", "e@0"}},
      // Only the text before the first tab is the key: equal keys come in
      // the runs' order, and in their order within a run.
      {"equal keys stay in order",
       {{{0, "k\t2"}, {0, "k\t1"}}, {{0, "j\t9"}, {0, "k\t0"}}, {{0, "k\t3"}}},
       1,
       0,
       {"j\t9@1", "k\t2@0", "k\t1@0", "k\t0@1", "k\t3@2"}},
      {"the buckets before and after are left",
       {{{0, "z"}, {2, "b"}, {2, "d"}, {3, "a"}}, {{1, "q"}, {2, "c"}}},
       4,
       2,
       {"b@0", "c@1", "d@0"}},
      {"a bucket no run has", {{{0, "a"}, {3, "b"}}, {{3, "c"}}}, 4, 1, {}},
      {"a run without lines", {{}, {{0, "a"}}, {}}, 1, 0, {"a@1"}},
      {"a line longer than a block",
       {{{0, "a"}, {0, long_line}, {0, "z"}}, {{0, "n"}}},
       1,
       0,
       {"a@0", long_line + "@0", "n@1", "z@0"}},
  };
  PosixDisk disk;
  for (const auto& c : kCases) {
    TempDir dir;
    std::vector<SpilledRun> runs = Spill(disk, dir, c.runs, c.buckets);
    EXPECT_EQ(Merged(disk, runs, c.bucket), c.merged) << c.what;
    RemoveRuns(disk, runs);
    EXPECT_TRUE(runs.empty());
    for (std::size_t r = 0; r < c.runs.size(); ++r) {
      EXPECT_FALSE(dir.Exists(".run." + std::to_string(r))) << c.what;
    }
  }
}

// The files this process has open.
std::size_t OpenFiles() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(SortedRuns, ManyRunsOfManyLinesMergeAsOneSort) {
  // 300 runs (more than the merge's memory gives a full block each), each
  // of the numbers with one remainder, in order: merged, every number once
  // in order, in every bucket; the runs' files open only while a block is
  // read (merges on many threads would otherwise hold thousands).
  constexpr int kRuns = 300, kNumbers = 30'000;
  std::vector<RunLines> runs(kRuns);
  for (int n = 0; n < kNumbers; ++n) {
    char key[16];
    std::snprintf(key, sizeof key, "%08d", n);
    runs[static_cast<std::size_t>(n % kRuns)].push_back({static_cast<std::size_t>(n % 2), key});
  }
  PosixDisk disk;
  TempDir dir;
  std::vector<SpilledRun> spilled = Spill(disk, dir, runs, 2);
  const std::size_t open_before = OpenFiles();
  for (std::size_t bucket = 0; bucket < 2; ++bucket) {
    int expected = static_cast<int>(bucket), count = 0;
    MergeBucket(disk, spilled, bucket, KeyOrder, FirstByte,
                [&](std::string_view line, std::size_t run) {
                  if (count % 1000 == 0) {
                    EXPECT_LE(OpenFiles(), open_before + 1) << count;
                  }
                  EXPECT_EQ(std::stoi(std::string(line)), expected);
                  EXPECT_EQ(run, static_cast<std::size_t>(expected % kRuns));
                  expected += 2;
                  ++count;
                });
    EXPECT_EQ(count, kNumbers / 2) << bucket;
  }
  RemoveRuns(disk, spilled);
}

}  // namespace
}  // namespace trelk
