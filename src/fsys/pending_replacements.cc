#include "fsys/pending_replacements.h"

#include <algorithm>
#include <utility>

#include "fsys/replacement.h"

namespace trelk {

void PendingReplacements::Add(Entry entry) {
  disk_.StartSync(entry.fd);  // a hint; the sync before the rename is what counts
  FileInfo info;
  entry.device = disk_.Stat(entry.temp_path, &info) == 0 && info.exists ? info.device : 0;
  paths_.insert(entry.target_path);
  paths_.insert(entry.temp_path);
  entries_.push_back(std::move(entry));
}

bool PendingReplacements::Holds(const std::string& host_path) const {
  return !paths_.empty() && paths_.count(host_path) > 0;
}

// Whether one sync of each file system the entries are on succeeded; where it
// does not, each temporary is synced on its own, and a failure names its file.
bool PendingReplacements::SyncFileSystems() {
  if (entries_.size() < 2) return false;
  std::vector<std::uint64_t> synced;
  for (const Entry& entry : entries_) {
    if (entry.device == 0) return false;
    if (std::find(synced.begin(), synced.end(), entry.device) != synced.end()) continue;
    if (disk_.SyncFileSystem(entry.fd) != 0) return false;
    synced.push_back(entry.device);
  }
  return true;
}

std::optional<PendingReplacements::Failed> PendingReplacements::FinishAll() {
  std::size_t done = 0;
  std::optional<Failed> failed;
  const bool synced = SyncFileSystems();
  for (; done < entries_.size(); ++done) {
    Entry& entry = entries_[done];
    paths_.erase(paths_.find(entry.target_path));
    paths_.erase(paths_.find(entry.temp_path));
    const ReplacementResult result =
        FinishReplacement(disk_, entry.fd, entry.temp_path, entry.target_path, synced);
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
