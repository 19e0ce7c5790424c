// Counting the next listings of a conference on a helper thread while the
// run copies the one before. A count made ahead is used only where the
// listing the run opens is the file the helper counted (by device, inode,
// size, modification and change times) and that file did not change while
// the helper read it; the run counts every other listing itself, as it
// would without the helper.
#pragma once

#include <atomic>
#include <condition_variable>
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

  // The helper, with a disk of its own; nullptr where the run's disk has
  // none for another thread (a disk that injects faults or counts
  // operations keeps them all on the run's thread) or no thread can be had.
  static std::unique_ptr<CountAhead> Start(const Disk& disk);
  explicit CountAhead(std::unique_ptr<Disk> disk);
  // Stops the helper (a count in progress ends at its next line) and waits for it.
  ~CountAhead();
  CountAhead(const CountAhead&) = delete;
  CountAhead& operator=(const CountAhead&) = delete;

  // Has the listing at host_path counted; the oldest count kept gives way
  // to it when kAhead are kept.
  void Ask(const std::string& host_path);
  // The count of host_path, opened by the run as opened, when the helper
  // made one that holds for it (waiting for a count in progress); nothing
  // otherwise, and then the run counts the listing itself.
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
  std::thread thread_;
};

}  // namespace trelk
