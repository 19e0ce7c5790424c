#include "site/sorted_runs.h"

#include <algorithm>
#include <cstring>

#include "fsys/failure.h"

namespace trelk {

namespace {

constexpr std::size_t kRunWriteBuffer = 64 * 1024;
// The blocks the runs of a bucket are read in share this much memory, each
// between the bounds.
constexpr std::size_t kMergeMemory = 256 * 1024;
constexpr std::size_t kMergeBlockLeast = 4 * 1024;
constexpr std::size_t kMergeBlockMost = 64 * 1024;

// The lines of one run's bucket, read a block at a time. The run's file is
// open only while a block is read: the merges on all threads together read
// hundreds of runs of a big board, more than the usual limit of open files
// (1,024), and a process whose threads hold that many open stalls them all
// each time its table of open files has to grow.
class RunCursor {
 public:
  RunCursor(Disk& disk, const SpilledRun& run, std::size_t bucket, std::size_t index,
            std::size_t block, KeyPrefix prefix_of)
      : disk_(disk), path_(run.path), index_(index), prefix_of_(prefix_of) {
    offset_ = bucket == 0 ? 0 : run.ends[bucket - 1];
    left_ = run.ends[bucket] - offset_;
    block_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(block, left_)));
  }

  // Steps to the next line; false after the last.
  bool Next() {
    carry_.clear();
    for (;;) {
      if (at_ < size_) {
        const char* const start = block_.data() + at_;
        const auto* const end = static_cast<const char*>(std::memchr(start, '\n', size_ - at_));
        if (end != nullptr) {
          const auto length = static_cast<std::size_t>(end - start);
          if (carry_.empty()) {
            line_ = std::string_view(start, length);
          } else {
            carry_.append(start, length);
            line_ = carry_;
          }
          at_ += length + 1;
          key_ = line_.substr(0, line_.find('\t'));
          prefix_ = prefix_of_(key_);
          return true;
        }
        carry_.append(start, size_ - at_);
        at_ = size_;
      }
      if (left_ == 0) return false;  // (every line ends with its line feed)
      HostFileReader in(disk_, path_);
      in.Seek(offset_);
      size_ = in.Read(block_.data(),
                      static_cast<std::size_t>(std::min<std::uint64_t>(block_.size(), left_)));
      if (size_ == 0) throw Failure(kInputPastEnd, "read a work file", "", path_);
      left_ -= size_;
      offset_ += size_;
      at_ = 0;
    }
  }

  std::string_view line() const { return line_; }
  std::string_view key() const { return key_; }
  std::uint64_t prefix() const { return prefix_; }
  std::size_t index() const { return index_; }

 private:
  Disk& disk_;
  const std::string& path_;
  std::uint64_t offset_ = 0;  // where the next block begins
  std::size_t index_;
  KeyPrefix prefix_of_;
  std::uint64_t prefix_ = 0;
  std::uint64_t left_ = 0;
  std::string block_;
  std::size_t at_ = 0, size_ = 0;
  std::string carry_;  // a line that began in the block before
  std::string_view line_, key_;
};

}  // namespace

SpilledRunWriter::SpilledRunWriter(Disk& disk, std::string path, std::size_t buckets)
    : disk_(disk) {
  run_.path = std::move(path);
  run_.ends.assign(buckets, 0);
}

void SpilledRunWriter::Add(std::size_t bucket, std::string_view line) {
  if (!out_) out_ = std::make_unique<HostFileWriter>(disk_, run_.path, kRunWriteBuffer);
  // The buckets passed over end where this one begins.
  for (; bucket_ < bucket; ++bucket_) run_.ends[bucket_ + 1] = run_.ends[bucket_];
  out_->Write(line);
  out_->Write("\n");
  run_.ends[bucket_] += line.size() + 1;
}

SpilledRun SpilledRunWriter::Finish() {
  if (!out_) return SpilledRun{};
  for (; bucket_ + 1 < run_.ends.size(); ++bucket_) run_.ends[bucket_ + 1] = run_.ends[bucket_];
  out_->Close();
  out_.reset();
  return std::move(run_);
}

void MergeBucket(Disk& disk, const std::vector<SpilledRun>& runs, std::size_t bucket,
                 KeyOrder order, KeyPrefix prefix,
                 const std::function<void(std::string_view line, std::size_t run)>& each) {
  const auto holds = [&](const SpilledRun& run) {
    return !run.path.empty() && run.ends[bucket] > (bucket == 0 ? 0 : run.ends[bucket - 1]);
  };
  const auto count = static_cast<std::size_t>(std::count_if(runs.begin(), runs.end(), holds));
  if (count == 0) return;
  const std::size_t block = std::clamp(kMergeMemory / count, kMergeBlockLeast, kMergeBlockMost);
  std::vector<std::unique_ptr<RunCursor>> cursors;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    if (!holds(runs[r])) continue;
    auto cursor = std::make_unique<RunCursor>(disk, runs[r], bucket, r, block, prefix);
    if (cursor->Next()) cursors.push_back(std::move(cursor));
  }
  // A tree of losers over the runs by their next line (the earlier run
  // first among lines of no order): the run that goes next is at its top,
  // and each of its lines taken replays only the matches on its way up.
  const std::size_t k = cursors.size();
  if (k == 0) return;
  std::vector<char> done(k, 0);
  const auto before = [&](std::size_t a, std::size_t b) {
    if (done[a] || done[b]) return done[b] && !done[a];
    const RunCursor& x = *cursors[a];
    const RunCursor& y = *cursors[b];
    if (x.prefix() != y.prefix()) return x.prefix() < y.prefix();
    const int by_key = order(x.key(), y.key());
    if (by_key != 0) return by_key < 0;
    return x.index() < y.index();
  };
  // Node n plays its two children's winners (nodes k to 2k - 1 are the
  // runs); losers[n] keeps the loser, losers[0] the winner of all.
  std::vector<std::size_t> losers(k), winners(2 * k);
  for (std::size_t n = 2 * k - 1; n >= k; --n) winners[n] = n - k;
  for (std::size_t n = k - 1; n >= 1; --n) {
    const std::size_t a = winners[2 * n], b = winners[2 * n + 1];
    const bool a_first = before(a, b);
    winners[n] = a_first ? a : b;
    losers[n] = a_first ? b : a;
  }
  losers[0] = winners[1];
  for (;;) {
    std::size_t winner = losers[0];
    if (done[winner]) break;
    RunCursor& first = *cursors[winner];
    each(first.line(), first.index());
    if (!first.Next()) done[winner] = 1;
    for (std::size_t n = (winner + k) / 2; n >= 1; n /= 2) {
      if (before(losers[n], winner)) std::swap(losers[n], winner);
    }
    losers[0] = winner;
  }
}

void RemoveRuns(Disk& disk, std::vector<SpilledRun>& runs) {
  for (const SpilledRun& run : runs) {
    if (!run.path.empty()) disk.Remove(run.path);
  }
  runs.clear();
}

}  // namespace trelk
