/*
 * Lists the regular files of folders, sorted by name, either directly or ahead of the caller on
 * worker threads. Workers claim folder indexes under one mutex, list without holding it and store
 * each result in that folder's slot. The caller takes slots in list order, which lets the workers
 * move on.
 */
#include "fsys/folder_files.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <system_error>

namespace trelk {

int ReadFolderFiles(Disk& disk, const std::string& host_folder, std::vector<FolderFile>* files) {
  files->clear();
  std::vector<std::pair<std::string, FileInfo>> entries;
  if (const int err = disk.ListDirectoryInfo(host_folder, &entries); err != 0) return err;
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [name, info] : entries) {
    if (!info.exists || !info.is_regular) continue;
    files->push_back(FolderFile{std::move(name), info.size, info.mtime_seconds});
  }
  return 0;
}

FolderFilesAhead::FolderFilesAhead(Disk& disk, std::vector<std::string> folders)
    : disk_(disk),
      folders_(std::move(folders)),
      read_(folders_.size()),
      done_(folders_.size(), false) {
  // hardware_concurrency() may return 0, hence the floor of 1; an empty list starts no thread.
  const std::size_t threads =
      std::min({kMostThreads, std::max<std::size_t>(1, std::thread::hardware_concurrency()),
                folders_.size()});
  // New threads inherit the creator's signal mask, so it is blocked before they start and restored
  // afterwards.
  sigset_t all, old;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &old);
  try {
    for (std::size_t t = 0; t < threads; ++t) threads_.emplace_back([this] { ReadAhead(); });
  } catch (const std::system_error&) {
    // No more threads to be had: those made do the work, or Next() itself.
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

FolderFilesAhead::~FolderFilesAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, so that a worker between testing its condition and sleeping cannot miss
    // the wake-up.
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void FolderFilesAhead::ReadAhead() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // With kAhead 16 and 3 folders taken, index 18 may be started but 19 waits for the next take.
    changed_.wait(lock, [this] {
      return stopping_ || next_to_read_ >= folders_.size() || next_to_read_ < taken_ + kAhead;
    });
    if (stopping_ || next_to_read_ >= folders_.size()) return;
    const std::size_t k = next_to_read_++;
    lock.unlock();
    std::vector<FolderFile> files;
    ReadFolderFiles(disk_, folders_[k], &files);
    lock.lock();
    read_[k] = std::move(files);
    done_[k] = true;
    changed_.notify_all();
  }
}

std::vector<FolderFile> FolderFilesAhead::Next() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (taken_ >= folders_.size()) return {};
  const std::size_t k = taken_;
  // Without workers nothing else would set done_[k], and the wait below would never end.
  if (threads_.empty() && !done_[k]) {
    next_to_read_ = k + 1;
    ReadFolderFiles(disk_, folders_[k], &read_[k]);
    done_[k] = true;
  }
  changed_.wait(lock, [&] { return done_[k]; });
  std::vector<FolderFile> files = std::move(read_[k]);
  read_[k] = {};
  ++taken_;
  changed_.notify_all();
  return files;
}

}  // namespace trelk
