#include "directory/count_ahead.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "directory/tally.h"
#include "fsys/quiet_thread.h"
#include "fsys/text_reader.h"

namespace trelk {

namespace {

bool SameFile(const FileInfo& a, const FileInfo& b) {
  return a.exists && b.exists && a.is_regular && b.is_regular && a.device == b.device &&
         a.inode == b.inode && a.size == b.size && a.mtime_seconds == b.mtime_seconds &&
         a.mtime_nanoseconds == b.mtime_nanoseconds && a.ctime_seconds == b.ctime_seconds &&
         a.ctime_nanoseconds == b.ctime_nanoseconds;
}

}  // namespace

std::unique_ptr<CountAhead> CountAhead::Start(const Disk& disk) {
  std::unique_ptr<Disk> own = disk.ForAnotherThread();
  if (own == nullptr) return nullptr;
  try {
    return std::make_unique<CountAhead>(std::move(own));
  } catch (const std::system_error&) {
    return nullptr;
  }
}

CountAhead::CountAhead(std::unique_ptr<Disk> disk)
    : disk_(std::move(disk)), fs_(*disk_, DriveMap{}, "/") {
  thread_ = StartQuietThread([this] { Work(); });
}

CountAhead::~CountAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void CountAhead::Ask(const std::string& host_path) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& job : jobs_) {
      if (job->host_path == host_path) return;
    }
    // The oldest count gives way: the run has passed its directory (whose
    // listing it did not open) or will count it itself.
    while (jobs_.size() >= kAhead) jobs_.pop_front();
    auto job = std::make_shared<Job>();
    job->host_path = host_path;
    jobs_.push_back(std::move(job));
    if (!idle_) return;  // the helper looks for the next job by itself
  }
  changed_.notify_all();
}

std::optional<Tallies> CountAhead::Take(const std::string& host_path, const FileInfo& opened) {
  ++opened_count_;
  opened_bytes_ += opened.size;
  std::unique_lock<std::mutex> lock(mutex_);
  const auto it = std::find_if(jobs_.begin(), jobs_.end(),
                               [&](const auto& job) { return job->host_path == host_path; });
  if (it == jobs_.end()) return std::nullopt;
  const std::shared_ptr<Job> job = *it;
  jobs_.erase(it);
  // A count not yet done is left to the run: waiting for the helper would
  // cost a small listing more than counting it.
  if (!job->done) return std::nullopt;
  if (!job->counted || !SameFile(job->before, job->after) || !SameFile(job->before, opened)) {
    return std::nullopt;
  }
  return job->tallies;
}

void CountAhead::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    std::shared_ptr<Job> job;
    idle_ = true;
    changed_.wait(lock, [&] {
      if (stopping_) return true;
      for (const auto& waiting : jobs_) {
        if (!waiting->started) {
          job = waiting;
          return true;
        }
      }
      return false;
    });
    idle_ = false;
    if (stopping_) return;
    job->started = true;
    lock.unlock();
    Count(*job);
    lock.lock();
    job->done = true;
  }
}

// Runs on the helper's thread: touches only the job and the helper's own
// disk and file system.
void CountAhead::Count(Job& job) {
  try {
    const std::unique_ptr<TextReader> reader =
        TextReader::OpenHost(fs_, job.host_path, TextReader::kBulkBlockSize);
    if (reader == nullptr) return;
    job.before = reader->opened();
    if (!CountListing(*reader, job.tallies, &stopping_)) return;
    reader->Close();
    if (disk_->Stat(job.host_path, &job.after) != 0) return;
    job.counted = true;
  } catch (...) {
    // A failure of the count (a line too long, a read) is the run's to meet
    // when it counts the listing itself.
    job.counted = false;
  }
}

}  // namespace trelk
