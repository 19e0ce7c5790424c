#include "fsys/pending_replacements.h"

#include <utility>

#include "fsys/replacement.h"

namespace trelk {

void PendingReplacements::Add(Entry entry) {
  disk_.StartSync(entry.fd);  // a hint; the sync before the rename is what counts
  paths_.insert(entry.target_path);
  paths_.insert(entry.temp_path);
  entries_.push_back(std::move(entry));
}

bool PendingReplacements::Holds(const std::string& host_path) const {
  return !paths_.empty() && paths_.count(host_path) > 0;
}

std::optional<PendingReplacements::Failed> PendingReplacements::FinishAll() {
  std::size_t done = 0;
  std::optional<Failed> failed;
  std::vector<int> fds;
  fds.reserve(entries_.size());
  for (const Entry& entry : entries_) fds.push_back(entry.fd);
  std::vector<int> synced;
  disk_.SyncEach(fds, &synced);
  for (; done < entries_.size(); ++done) {
    Entry& entry = entries_[done];
    paths_.erase(paths_.find(entry.target_path));
    paths_.erase(paths_.find(entry.temp_path));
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
  entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(done));
  return failed;
}

void PendingReplacements::AbandonAll() noexcept {
  for (Entry& entry : entries_) {
    if (entry.fd >= 0) disk_.Close(entry.fd);
    disk_.Remove(entry.temp_path);
  }
  entries_.clear();
  paths_.clear();
}

}  // namespace trelk
