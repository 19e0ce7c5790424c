#include "directory/listing_read_ahead.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "directory/header_placement.h"
#include "directory/tally.h"
#include "fsys/quiet_thread.h"

namespace trelk {

ListingReadAhead::~ListingReadAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ListingReadAhead::Add(std::string_view dos_path, const PlannedFile& planned) {
  if (!HasRoom() || !Worthwhile() || !planned.resolved() || planned.missing || !planned.is_file()) {
    return;
  }
  if (!thread_.joinable()) {
    try {
      thread_ = StartQuietThread([this] { Work(); });
    } catch (const std::system_error&) {
      return;  // no thread to be had: the pass reads every listing itself
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Job& job = jobs_.emplace_back();
    job.dos_path.assign(dos_path);
    job.host_path = planned.host_path;
  }
  ++added_;
  work_.notify_one();
}

void ListingReadAhead::NoteListing(std::int64_t size) {
  const std::int64_t bytes = std::clamp<std::int64_t>(size, 0, kListingBlockSize);
  recent_bytes_ += (bytes - recent_bytes_) / 8;
}

ListingReadAhead::Job ListingReadAhead::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  // One the thread has not begun is the pass's to read: it does not wait for
  // a thread that is given no processor.
  if (!jobs_.front().begun) jobs_.front().done = true;
  done_.wait(lock, [this] { return jobs_.front().done; });
  Job job = std::move(jobs_.front());
  jobs_.pop_front();
  held_ -= job.block;
  const bool room_awaited = awaiting_room_;
  lock.unlock();
  if (room_awaited) work_.notify_one();
  return job;
}

std::size_t ListingReadAhead::most_held() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return most_held_;
}

void ListingReadAhead::WaitForAll() {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] {
    return std::all_of(jobs_.begin(), jobs_.end(), [](const Job& job) { return job.done; });
  });
}

void ListingReadAhead::Clear() {
  while (!jobs_.empty()) Finish();
}

std::optional<ListingReadAhead::Counted> ListingReadAhead::Take(std::string_view dos_path,
                                                                const PlannedFile& planned) {
  const auto given = [&](const Job& job) {
    return job.dos_path == dos_path && job.host_path == planned.host_path;
  };
  // Only this thread changes which jobs there are.
  bool found = false;
  for (const Job& job : jobs_) found = found || given(job);
  if (!found) return std::nullopt;
  for (;;) {
    Job job = Finish();
    if (!given(job)) continue;
    if (!job.usable || job.counted.reader == nullptr) return std::nullopt;
    // What the pass's own open would find now: the file the plan saw, still
    // the one read, unchanged since.
    fs_.Settle(job.host_path);
    const FileInfo now = fs_.Stat(job.host_path);
    const FileInfo& read = job.counted.reader->opened();
    if (!planned.SameIdentity(read) || !now.exists || !now.is_regular ||
        now.device != read.device || now.inode != read.inode || now.size != read.size ||
        now.mtime_seconds != read.mtime_seconds ||
        now.mtime_nanoseconds != read.mtime_nanoseconds) {
      return std::nullopt;
    }
    if (!job.counted.failure && !job.counted.reader->HoldsWholeFile()) return std::nullopt;
    ++taken_;
    return std::move(job.counted);
  }
}

void ListingReadAhead::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Job* job = nullptr;
    work_.wait(lock, [&] {
      job = nullptr;
      for (Job& j : jobs_) {
        if (!j.done) {
          job = &j;
          break;
        }
      }
      return stopping_ || job != nullptr;
    });
    if (stopping_) return;
    job->begun = true;
    // The job stays where it is until it is done: only this thread marks it
    // done, and the pass takes out only jobs done.
    const std::string dos_path = job->dos_path;
    std::string host_path = job->host_path;
    lock.unlock();

    Counted counted;
    bool usable = false;
    std::size_t block = 0;
    try {
      counted.reader =
          TextReader::OpenAsItStands(fs_, dos_path, std::move(host_path), kListingBlockSize);
      const std::int64_t size = counted.reader != nullptr ? counted.reader->FileSize() : 0;
      if (size > 0 && size <= static_cast<std::int64_t>(kListingBlockSize)) {
        block = counted.reader->block_size();
        {
          // Room for its block among those read and not taken.
          std::unique_lock<std::mutex> room(mutex_);
          awaiting_room_ = true;
          work_.wait(room, [&] { return stopping_ || held_ == 0 || held_ + block <= kAheadBytes; });
          awaiting_room_ = false;
          if (stopping_) return;
          held_ += block;
          most_held_ = std::max(most_held_, held_);
        }
        usable = true;
        CountListingLines(*counted.reader, counted.tallies);
        // Read to its end, as the pass's copy rewinds it.
        counted.reader->Rewind();
      }
    } catch (const Failure& failure) {
      // An interrupt is the pass's to see, at its own point.
      if (failure.code() == kInterrupted) {
        usable = false;
      } else {
        counted.failure = failure;
      }
    } catch (...) {
      usable = false;
    }

    lock.lock();
    job->counted = std::move(counted);
    job->block = block;
    job->usable = usable;
    job->done = true;
    done_.notify_one();
  }
}

}  // namespace trelk
