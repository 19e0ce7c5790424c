/*
 * Carries replacements through two stages: entries_ collects a batch, and syncing_ holds the one
 * whose syncs are running. BeginSyncing moves a batch from the first to the second; EndSyncing
 * takes the results, renames the files and notes their directories in unsynced_, to be synced with
 * the next set. A set begun must be ended before another takes its place in syncing_, so Advance
 * and FinishAll call EndSyncing first.
 */
#include "fsys/pending_replacements.h"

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
  // Erasing by iterator takes out one copy; erasing by key would take out every copy, and Holds
  // would miss a target that waits twice.
  if (const auto it = paths_.find(path); it != paths_.end()) paths_.erase(it);
}

bool PendingReplacements::Holds(const std::string& host_path) const {
  return !paths_.empty() && paths_.count(host_path) > 0;
}

void PendingReplacements::NoteRenamed(const Entry& entry) {
  std::string directory = HostParentOf(entry.target_path);
  for (const Directory& known : unsynced_) {
    if (known.host_path == directory) return;
  }
  unsynced_.push_back({std::move(directory), entry.target_path, entry.dos_path});
}

void PendingReplacements::BeginSyncing() {
  syncing_ = std::move(entries_);
  entries_.clear();
  syncing_dirs_ = std::move(unsynced_);
  unsynced_.clear();
  std::vector<int> fds;
  fds.reserve(syncing_.size());
  for (const Entry& entry : syncing_) fds.push_back(entry.fd);
  std::vector<std::string> directories;
  directories.reserve(syncing_dirs_.size());
  for (const Directory& directory : syncing_dirs_) directories.push_back(directory.host_path);
  disk_.BeginSyncs(fds, directories);
  syncs_begun_ = true;
}

std::optional<PendingReplacements::Failed> PendingReplacements::EndSyncing() {
  if (!syncs_begun_) return std::nullopt;
  std::vector<int> synced;
  disk_.EndSyncs(&synced);
  syncs_begun_ = false;
  synced.resize(syncing_.size() + syncing_dirs_.size(), 0);
  std::optional<Failed> failed;
  // The directories of the batch before first: their renames came first.
  for (std::size_t j = 0; j < syncing_dirs_.size() && !failed; ++j) {
    // Results follow the order given to BeginSyncs, files first: with 64 files, the first
    // directory's is synced[64].
    if (const int err = synced[syncing_.size() + j]; err != 0) {
      const Directory& directory = syncing_dirs_[j];
      failed = Failed{err, "sync", Entry{-1, {}, directory.target_path, directory.dos_path}};
    }
  }
  syncing_dirs_.clear();
  // After a failed directory sync the loop below does not run, so done stays 0 and the whole batch
  // goes back to waiting.
  std::size_t done = 0;
  for (; done < syncing_.size() && !failed; ++done) {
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
      // The failed entry counts as handled: if the third of five fails, done goes from 2 to 3 and
      // the last two wait again.
      ++done;
      break;
    }
    NoteRenamed(entry);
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
  // The last batch, then its directories.
  while (!entries_.empty() || !unsynced_.empty()) {
    // Renames in the first round fill unsynced_, so a second round, with no files, syncs those
    // directories.
    BeginSyncing();
    if (std::optional<Failed> failed = EndSyncing()) return failed;
  }
  return std::nullopt;
}

void PendingReplacements::AbandonAll() noexcept {
  // Syncs still running use the descriptors, so they are ended before any is closed.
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
  unsynced_.clear();
  syncing_dirs_.clear();
  paths_.clear();
}

}  // namespace trelk
