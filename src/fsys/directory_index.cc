/*
 * Answers case-blind name lookups from remembered directory listings, which the host's change
 * reports keep up to date. Find first replays pending reports, then answers from a listing whose
 * device and inode still match the path; otherwise it lists the directory and tries to keep the
 * result. listings_ is keyed by watch and watch_of_ maps paths to watches, so several paths can
 * share one listing. name_count_ totals the names held and must change along with them.
 */
#include "fsys/directory_index.h"

#include "fsys/dos_text.h"

namespace trelk {

DirectoryIndex::~DirectoryIndex() { ForgetAll(); }

// Files the name under its upper-case form, so "Games.Txt" and "GAMES.TXT" sit side by side under
// one key. An exact repeat is ignored: a file made between the start of the watch and the listing
// shows up in both.
void DirectoryIndex::Add(Listing& listing, std::string name) {
  std::string folded = UpperAscii(name);
  const auto [first, last] = listing.names.equal_range(folded);
  for (auto it = first; it != last; ++it) {
    if (it->second == name) return;
  }
  listing.names.emplace(std::move(folded), std::move(name));
  ++name_count_;
}

void DirectoryIndex::Drop(Listing& listing, const std::string& name) {
  const auto [first, last] = listing.names.equal_range(UpperAscii(name));
  for (auto it = first; it != last; ++it) {
    if (it->second == name) {
      listing.names.erase(it);
      --name_count_;
      return;
    }
  }
}

// An unknown watch is ignored. Every path to the listing must leave watch_of_ too, since Find
// fetches the listing with at(), which throws on a watch that is gone.
void DirectoryIndex::Forget(int watch) {
  const auto it = listings_.find(watch);
  if (it == listings_.end()) return;
  for (const std::string& path : it->second.paths) watch_of_.erase(path);
  name_count_ -= it->second.names.size();
  listings_.erase(it);
  disk_.EndWatch(watch);
}

void DirectoryIndex::ForgetAll() {
  for (const auto& [watch, listing] : listings_) disk_.EndWatch(watch);
  listings_.clear();
  watch_of_.clear();
  name_count_ = 0;
}

// Every change reported so far, in order. Replaying changes that the listing
// already shows is harmless: for each name the last change wins, and the
// listing was made after its watch began.
void DirectoryIndex::ApplyChanges() {
  if (listings_.empty()) return;
  if (disk_.ReadNameChanges(&changes_) != 0) {
    ForgetAll();
    return;
  }
  for (NameChange& change : changes_) {
    if (change.lost) {
      if (change.watch < 0) {
        ForgetAll();
      } else {
        Forget(change.watch);
      }
      continue;
    }
    const auto it = listings_.find(change.watch);
    // A listing forgotten earlier in this batch can still have reports behind it.
    if (it == listings_.end()) continue;
    if (change.appeared) {
      Add(it->second, std::move(change.name));
    } else {
      Drop(it->second, change.name);
    }
  }
  changes_.clear();
}

// Refuses an oversized directory before evicting anything, so that it does not empty the index in
// vain. Otherwise the least recently used listings go until both bounds fit: with 19990 names
// held, a request for 15 evicts at least one.
bool DirectoryIndex::MakeRoom(std::size_t n) {
  if (n > kMaxNames) return false;
  while (!listings_.empty() &&
         (listings_.size() >= kMaxDirectories || name_count_ + n > kMaxNames)) {
    int oldest = listings_.begin()->first;
    std::uint64_t oldest_use = listings_.begin()->second.last_use;
    for (const auto& [watch, listing] : listings_) {
      if (listing.last_use < oldest_use) {
        oldest = watch;
        oldest_use = listing.last_use;
      }
    }
    Forget(oldest);
  }
  return true;
}

int DirectoryIndex::Find(const std::string& directory, std::string_view name,
                         std::vector<std::string>* found) {
  found->clear();
  ApplyChanges();
  const std::string folded = UpperAscii(name);

  if (const auto known = watch_of_.find(directory); known != watch_of_.end()) {
    const int watch = known->second;
    Listing& listing = listings_.at(watch);
    // The watch follows the directory itself: a path that now leads elsewhere
    // (a parent renamed) is read anew.
    FileInfo info;
    if (disk_.Stat(directory, &info) == 0 && info.is_directory && info.device == listing.device &&
        info.inode == listing.inode) {
      listing.last_use = ++uses_;
      const auto [first, last] = listing.names.equal_range(folded);
      for (auto it = first; it != last; ++it) found->push_back(it->second);
      return 0;
    }
    Forget(watch);
  }

  // The watch begins before the listing, so that no change falls between.
  int watch = -1;
  FileInfo info;
  bool watched = disk_.WatchDirectory(directory, &watch) == 0;
  if (watched && (disk_.Stat(directory, &info) != 0 || !info.is_directory)) {
    // A directory watched twice has one watch, so it is ended only when no listing relies on it.
    if (listings_.count(watch) == 0) disk_.EndWatch(watch);
    watched = false;
  }
  std::vector<std::string> names;
  if (const int listed = disk_.ListDirectory(directory, &names); listed != 0) {
    if (watched && listings_.count(watch) == 0) disk_.EndWatch(watch);
    return listed;
  }
  // Matched before the names are moved into the listing below, so the answer is complete even when
  // nothing is kept.
  for (const std::string& entry : names) {
    if (UpperAscii(entry) == folded) found->push_back(entry);
  }
  if (!watched) return 0;

  if (const auto same = listings_.find(watch); same != listings_.end()) {
    // Another path to a directory already followed.
    same->second.paths.push_back(directory);
    watch_of_.emplace(directory, watch);
    same->second.last_use = ++uses_;
    return 0;
  }
  if (!MakeRoom(names.size())) {
    disk_.EndWatch(watch);
    return 0;
  }
  Listing& listing = listings_[watch];
  listing.device = info.device;
  listing.inode = info.inode;
  listing.paths.push_back(directory);
  listing.last_use = ++uses_;
  listing.names.reserve(names.size());
  for (std::string& entry : names) Add(listing, std::move(entry));
  watch_of_.emplace(directory, watch);
  return 0;
}

}  // namespace trelk
