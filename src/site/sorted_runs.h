// Sorting more lines than memory should hold: the lines are sorted a run at
// a time (as many as a budget holds), each run spilled to a work file in
// buckets, and the runs of a bucket merged back line by line. Memory then
// holds a run while it is sorted and a block of each run while they are
// merged, whatever the number of lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fsys/disk.h"
#include "fsys/host_file.h"

namespace trelk {

// A run spilled to a work file: its buckets one after the other, bucket b's
// lines from ends[b - 1] (0 for the first) to ends[b].
struct SpilledRun {
  std::string path;
  std::vector<std::uint64_t> ends;
};

// Writes a run's lines, already sorted, bucket by bucket in bucket order
// (each line without its line feed, and holding none).
class SpilledRunWriter {
 public:
  SpilledRunWriter(Disk& disk, std::string path, std::size_t buckets);
  void Add(std::size_t bucket, std::string_view line);
  // Closes the file; a run without lines has no file (an empty path).
  SpilledRun Finish();

 private:
  Disk& disk_;
  SpilledRun run_;
  std::unique_ptr<HostFileWriter> out_;
  std::size_t bucket_ = 0;
};

// The order of two lines by their keys (each line's text up to its first
// tab, the whole line when it has none): less than 0 when a goes first, 0
// when they are in no order, more than 0 when b goes first.
using KeyOrder = int (*)(std::string_view a, std::string_view b);
// A number of a key's first bytes in the same order (a key whose number is
// less goes first; equal numbers leave it to the KeyOrder), so that most
// comparisons are of two numbers.
using KeyPrefix = std::uint64_t (*)(std::string_view key);

// Hands each line of bucket `bucket` of every run to `each`, in `order`;
// lines in no order either way come in the runs' order, and in their order
// within a run (the merge is stable). `each` also gets the run's index.
void MergeBucket(Disk& disk, const std::vector<SpilledRun>& runs, std::size_t bucket,
                 KeyOrder order, KeyPrefix prefix,
                 const std::function<void(std::string_view line, std::size_t run)>& each);

// Removes the runs' files (quietly: for the work files of a build given up).
void RemoveRuns(Disk& disk, std::vector<SpilledRun>& runs);

}  // namespace trelk
