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
    : disk_(disk), folders_(std::move(folders)) {
  if (folders_.empty()) return;
  sigset_t all, old;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &old);
  try {
    thread_ = std::thread([this] { ReadAhead(); });
  } catch (const std::system_error&) {
    // No thread to be had: Next() reads each folder itself.
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

FolderFilesAhead::~FolderFilesAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void FolderFilesAhead::ReadAhead() {
  for (const std::string& folder : folders_) {
    std::vector<FolderFile> files;
    ReadFolderFiles(disk_, folder, &files);
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return stopping_ || ready_.size() < kAhead; });
    if (stopping_) return;
    ready_.push_back(std::move(files));
    changed_.notify_all();
  }
}

std::vector<FolderFile> FolderFilesAhead::Next() {
  if (!thread_.joinable()) {
    std::vector<FolderFile> files;
    if (taken_ < folders_.size()) ReadFolderFiles(disk_, folders_[taken_++], &files);
    return files;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !ready_.empty() || taken_ >= folders_.size(); });
  if (ready_.empty()) return {};
  std::vector<FolderFile> files = std::move(ready_.front());
  ready_.pop_front();
  ++taken_;
  changed_.notify_all();
  return files;
}

}  // namespace trelk
