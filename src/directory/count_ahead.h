// Counting the next listings of a conference on a helper thread while the
// run copies the one before. A count made ahead is used only where the
// listing the run opens is the file the helper counted (by device, inode,
// size, modification and change times) and that file did not change while
// the helper read it; the run counts every other listing itself, as it
// would without the helper.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/tallies.h"
#include "fsys/disk.h"
#include "fsys/file_system.h"

namespace trelk {

class CountAhead {
 public:
  // Counts kept, asked for and not yet taken: the run asks for the
  // listings of the next kAhead - 1 directories.
  static constexpr std::size_t kAhead = 4;
  // Counting ahead stops while the mean size of the listings opened (after
  // the first kTrial) is below kWorthwhileBytes.
  static constexpr std::int64_t kTrial = 8;
  static constexpr std::int64_t kWorthwhileBytes = 16 * 1024;

  // The helper, with a disk of its own; nullptr where the run's disk has
  // none for another thread (a disk that injects faults or counts
  // operations keeps them all on the run's thread) or no thread can be had.
  static std::unique_ptr<CountAhead> Start(const Disk& disk);
  explicit CountAhead(std::unique_ptr<Disk> disk);
  // Stops the helper (a count in progress ends at its next line) and waits for it.
  ~CountAhead();
  CountAhead(const CountAhead&) = delete;
  CountAhead& operator=(const CountAhead&) = delete;

  // Whether counting ahead pays: not where the listings opened so far are
  // small on the whole (handing a listing to the helper costs the run about
  // as much as counting a few kilobytes itself).
  bool Worthwhile() const {
    return opened_count_ < kTrial || opened_bytes_ / opened_count_ >= kWorthwhileBytes;
  }
  // Has the listing at host_path counted; the oldest count kept gives way
  // to it when kAhead are kept.
  void Ask(const std::string& host_path);
  // The count of host_path, opened by the run as opened, when the helper
  // has made one that holds for it; nothing otherwise (a count still in
  // progress too), and then the run counts the listing itself.
  std::optional<Tallies> Take(const std::string& host_path, const FileInfo& opened);

 private:
  struct Job {
    std::string host_path;
    bool started = false;
    bool done = false;
    bool counted = false;  // read to its end without a failure
    FileInfo before;       // as opened
    FileInfo after;        // its name looked up after the read
    Tallies tallies;
  };
  void Work();
  void Count(Job& job);

  std::unique_ptr<Disk> disk_;
  FileSystem fs_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<Job>> jobs_;
  std::atomic<bool> stopping_{false};
  bool idle_ = false;  // the helper waits for a job
  // The listings the run opened (the run's thread only).
  std::int64_t opened_count_ = 0;
  std::int64_t opened_bytes_ = 0;
  std::thread thread_;
};

}  // namespace trelk
