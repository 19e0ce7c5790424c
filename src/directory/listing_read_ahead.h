// Listings opened, read and counted on a thread of its own while the pass
// writes the directories before them: the next few planned directories'
// listings, as the plan found them, each into a block of its own.
//
// The pass takes that work only where it is what its own open, read and
// count would give at that point: the name still leads to the file that was
// read (a replacement of it the run holds back put in place first, as the
// pass's own open does), unchanged, and the block holds the whole file.
// Anything else is thrown away and the pass reads the listing itself, as
// without the read-ahead; so is a listing the thread has not begun when the
// pass comes to it (the pass never waits for a thread given no processor).
// A read or count that failed on the file that is still there fails the pass
// where its count stands, with the same failure; an interrupt seen by the
// thread is left for the pass to see.
//
// The thread only opens, reads and closes through the file system's disk,
// which must allow that from another thread (PosixDisk does).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/tallies.h"
#include "fsys/failure.h"
#include "fsys/file_system.h"
#include "fsys/text_reader.h"
#include "plan/planned_file.h"

namespace trelk {

class ListingReadAhead {
 public:
  // Listings given and not yet taken, at most.
  static constexpr std::size_t kAhead = 4;
  // The blocks of listings read and not yet taken hold at most this many
  // bytes (or one block, however large).
  static constexpr std::size_t kAheadBytes = 4 * 1024 * 1024;

  // The work on one listing, as the pass takes it.
  struct Counted {
    std::unique_ptr<TextReader> reader;  // holds the whole file (when no failure)
    Tallies tallies;
    std::optional<Failure> failure;  // the read or the count failed so
  };

  explicit ListingReadAhead(const FileSystem& fs) : fs_(fs) {}
  ~ListingReadAhead();  // waits for the listing in work; what is in hand is thrown away
  ListingReadAhead(const ListingReadAhead&) = delete;
  ListingReadAhead& operator=(const ListingReadAhead&) = delete;

  // Listings shorter than this on average are left to the pass: handing one
  // over costs the pass more than reading and counting it.
  static constexpr std::int64_t kWorthBytes = 16 * 1024;

  // Whether another listing may be given.
  bool HasRoom() const { return jobs_.size() < kAhead; }
  // The size of each listing the pass comes to, read ahead or not: listings
  // are given only while the recent ones are kWorthBytes or more on average.
  void NoteListing(std::int64_t size);
  bool Worthwhile() const { return recent_bytes_ >= kWorthBytes; }
  // Gives the listing at dos_path as the plan found it at planned, to be
  // read when those given before it are; one the plan did not find as a
  // file is not read ahead, nor any while the listings are not Worthwhile.
  void Add(std::string_view dos_path, const PlannedFile& planned);
  // The work on the listing at dos_path as the plan found it at planned,
  // when it was given and is what the pass would get (see above); nothing
  // otherwise. Listings given before it are thrown away.
  std::optional<Counted> Take(std::string_view dos_path, const PlannedFile& planned);
  // Throws away every listing given.
  void Clear();

  // For the tests: listings given, and taken as read ahead; the most bytes
  // of blocks held read and not taken; waits until every listing given is
  // read (the blocks held must leave room for them).
  int added() const { return added_; }
  int taken() const { return taken_; }
  std::size_t most_held() const;
  void WaitForAll();

 private:
  struct Job {
    std::string dos_path;
    std::string host_path;
    Counted counted;
    std::size_t block = 0;  // the bytes its reader holds
    bool begun = false;     // by the thread; one not begun is not waited for
    bool done = false;
    bool usable = false;  // opened, not empty, and read to its end or a failure
  };
  void Work();
  // Takes the oldest job out once it is done; one the thread has not begun
  // is taken out as it is, not usable.
  Job Finish();

  const FileSystem& fs_;
  mutable std::mutex mutex_;
  std::condition_variable work_;  // the thread waits for a listing, or for room
  std::condition_variable done_;  // the pass waits for a listing read
  std::deque<Job> jobs_;          // in the order given; the thread works on the first not done
  std::size_t held_ = 0;          // bytes of the blocks read or being read, not taken
  std::size_t most_held_ = 0;
  bool awaiting_room_ = false;
  bool stopping_ = false;
  std::int64_t recent_bytes_ = 2 * kWorthBytes;  // a moving average: worth it at first
  std::thread thread_;
  int added_ = 0;
  int taken_ = 0;
};

}  // namespace trelk
