#include "fsys/pending_replacements.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "fsys/host_path.h"
#include "fsys/replacement.h"

namespace trelk {

void PendingReplacements::Add(Entry entry) {
  paths_.insert(entry.target_path);
  paths_.insert(entry.temp_path);
  entries_.push_back(std::move(entry));
}

void PendingReplacements::ForgetPath(const std::string& path) {
  if (const auto it = paths_.find(path); it != paths_.end()) paths_.erase(it);
}

bool PendingReplacements::Holds(const std::string& host_path) const {
  return !paths_.empty() && paths_.count(host_path) > 0;
}

void PendingReplacements::BeginSyncing() {
  syncing_ = std::move(entries_);
  entries_.clear();
  std::vector<int> fds;
  fds.reserve(syncing_.size());
  for (const Entry& entry : syncing_) fds.push_back(entry.fd);
  disk_.BeginSyncs(fds);
  syncs_begun_ = true;
}

std::optional<PendingReplacements::Failed> PendingReplacements::EndSyncing() {
  if (!syncs_begun_) return std::nullopt;
  std::vector<int> synced;
  disk_.EndSyncs(&synced);
  syncs_begun_ = false;
  synced.resize(syncing_.size(), 0);
  std::optional<Failed> failed;
  std::size_t done = 0;
  for (; done < syncing_.size(); ++done) {
    Entry& entry = syncing_[done];
    ForgetPath(entry.target_path);
    ForgetPath(entry.temp_path);
    const ReplacementResult result =
        synced[done] != 0
            ? ReplacementResult{synced[done], "sync"}
            : FinishReplacement(disk_, entry.fd, entry.temp_path, entry.target_path, true);
    if (result.err != 0) {
      if (entry.fd >= 0) disk_.Close(entry.fd);
      disk_.Remove(entry.temp_path);
      failed = Failed{result.err, result.step, std::move(entry)};
      ++done;
      break;
    }
  }
  // The renames reach the disk with their directories, each synced once
  // for the batch (the first of a batch's files in it names it).
  std::vector<std::string> directories;
  for (std::size_t i = 0; i < done; ++i) {
    if (failed && i + 1 == done) break;  // the one that failed was not renamed
    std::string directory = HostParentOf(syncing_[i].target_path);
    if (std::find(directories.begin(), directories.end(), directory) != directories.end()) {
      continue;
    }
    const int err = disk_.SyncDirectory(directory);
    directories.push_back(std::move(directory));
    if (err != 0 && !failed) {
      Entry named{-1, {}, syncing_[i].target_path, syncing_[i].dos_path};
      failed = Failed{err, "sync", std::move(named)};
    }
  }
  // After a failure the later ones wait again, ahead of those that came since.
  entries_.insert(entries_.begin(),
                  std::make_move_iterator(syncing_.begin() + static_cast<std::ptrdiff_t>(done)),
                  std::make_move_iterator(syncing_.end()));
  syncing_.clear();
  return failed;
}

std::optional<PendingReplacements::Failed> PendingReplacements::Advance() {
  if (std::optional<Failed> failed = EndSyncing()) return failed;
  if (!entries_.empty()) BeginSyncing();
  return std::nullopt;
}

std::optional<PendingReplacements::Failed> PendingReplacements::FinishAll() {
  if (std::optional<Failed> failed = EndSyncing()) return failed;
  if (entries_.empty()) return std::nullopt;
  BeginSyncing();
  return EndSyncing();
}

void PendingReplacements::AbandonAll() noexcept {
  if (syncs_begun_) {
    std::vector<int> synced;
    disk_.EndSyncs(&synced);
    syncs_begun_ = false;
  }
  for (std::vector<Entry>* group : {&syncing_, &entries_}) {
    for (Entry& entry : *group) {
      if (entry.fd >= 0) disk_.Close(entry.fd);
      disk_.Remove(entry.temp_path);
    }
    group->clear();
  }
  paths_.clear();
}

}  // namespace trelk
