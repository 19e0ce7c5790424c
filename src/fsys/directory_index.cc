/*
 * Answers which spellings of a name a directory holds from names kept in memory, reading the disk
 * when a path is new or leads elsewhere. Find first takes in the host's changes through
 * ApplyChanges, then goes from the path by watch_of_ to a watch, and from the watch to its
 * Listing. Several paths may share one watch, so each path in watch_of_ must also stand in its
 * listing's paths. bytes_ is the running sum of the listings' counts, which MakeRoom holds to the
 * bound.
 */
#include "fsys/directory_index.h"

#include "fsys/dos_text.h"

namespace trelk {

DirectoryIndex::~DirectoryIndex() { ForgetAll(); }

void DirectoryIndex::Recount(Listing& listing) {
  const std::size_t now = listing.names.bytes();
  // The old share comes off before the new one goes on: with 5000 held in all, a listing growing
  // from 1200 to 1260 gives 5060.
  bytes_ = bytes_ - listing.bytes + now;
  listing.bytes = now;
}

void DirectoryIndex::Forget(int watch) {
  const auto it = listings_.find(watch);
  if (it == listings_.end()) return;
  // Every path to the watch goes with the listing; one left behind would make listings_.at throw
  // in a later lookup.
  for (const std::string& path : it->second.paths) watch_of_.erase(path);
  bytes_ -= it->second.bytes;
  listings_.erase(it);
  disk_.EndWatch(watch);
}

void DirectoryIndex::ForgetAll() {
  for (const auto& [watch, listing] : listings_) disk_.EndWatch(watch);
  listings_.clear();
  watch_of_.clear();
  bytes_ = 0;
}

// Every change reported so far, in order. Replaying changes that the listing
// already shows is harmless: for each name the last change wins, and the
// listing was made after its watch began.
void DirectoryIndex::ApplyChanges() {
  if (listings_.empty()) return;
  // After a failed read it is unknown which names changed, so no listing can be kept.
  if (disk_.ReadNameChanges(&changes_) != 0) {
    ForgetAll();
    return;
  }
  for (NameChange& change : changes_) {
    if (change.lost) {
      // A loss without a watch may concern any directory, so all are dropped; otherwise just the
      // one named.
      if (change.watch < 0) {
        ForgetAll();
      } else {
        Forget(change.watch);
      }
      continue;
    }
    const auto it = listings_.find(change.watch);
    // Changes can still arrive in this batch for a listing forgotten a few entries earlier.
    if (it == listings_.end()) continue;
    if (change.appeared) {
      it->second.names.Add(change.name);
    } else {
      it->second.names.Drop(change.name);
    }
    Recount(it->second);
  }
  changes_.clear();
}

// Drops one listing per turn, the one with the smallest last_use, until both bounds hold or one
// listing is left. With 17 small directories held, one goes.
void DirectoryIndex::MakeRoom(int keep) {
  while (listings_.size() > 1 && (listings_.size() > kMaxDirectories || bytes_ > kMaxBytes)) {
    int oldest = -1;
    std::uint64_t oldest_use = 0;
    for (const auto& [watch, listing] : listings_) {
      if (watch != keep && (oldest < 0 || listing.last_use < oldest_use)) {
        oldest = watch;
        oldest_use = listing.last_use;
      }
    }
    if (oldest < 0) return;
    Forget(oldest);
  }
}

void DirectoryIndex::BeginRound(bool snapshot) {
  // Rounds are numbered from 1, so 0 can stand for no round; a nested round keeps the outer one's
  // number.
  if (round_depth_++ == 0) round_ = ++rounds_;
  if (snapshot && snapshot_depth_++ == 0) snapshot_read_ = false;
}

void DirectoryIndex::EndRound(bool snapshot) {
  if (round_depth_ > 0 && --round_depth_ == 0) round_ = 0;
  if (snapshot && snapshot_depth_ > 0) --snapshot_depth_;
}

bool DirectoryIndex::SeemsMissing(const std::string& directory, std::string_view name) const {
  const auto known = watch_of_.find(directory);
  // A directory not followed gives false, since nothing is known of its names.
  if (known == watch_of_.end()) return false;
  peeked_.clear();
  listings_.at(known->second.watch).names.Find(name, &peeked_);
  return peeked_.empty();
}

int DirectoryIndex::Find(const std::string& directory, std::string_view name,
                         std::vector<std::string>* found) {
  found->clear();
  if (snapshot_depth_ == 0 || !snapshot_read_) {
    ApplyChanges();
    // Stays false outside a snapshot, so the next Find reads the changes again.
    snapshot_read_ = snapshot_depth_ > 0;
  }

  if (const auto known = watch_of_.find(directory); known != watch_of_.end()) {
    const int watch = known->second.watch;
    Listing& listing = listings_.at(watch);
    // The watch follows the directory itself: a path that now leads elsewhere
    // (a parent renamed) is read anew. Within a round, the round's first
    // Find of the directory has looked.
    FileInfo info;
    // The test for 0 matters: a path last checked outside a round carries 0 and would otherwise
    // pass as checked.
    const bool checked = round_ != 0 && known->second.checked_round == round_;
    if (checked || (disk_.Stat(directory, &info) == 0 && info.is_directory &&
                    info.device == listing.device && info.inode == listing.inode)) {
      known->second.checked_round = round_;
      listing.last_use = ++uses_;
      listing.names.Find(name, found);
      return 0;
    }
    // This also drops the other paths to the watch and leaves known and listing dangling; the code
    // below reads the directory as if new.
    Forget(watch);
  }

  // The watch begins before the listing, so that no change falls between.
  int watch = -1;
  FileInfo info;
  bool watched = disk_.WatchDirectory(directory, &watch) == 0;
  if (watched && (disk_.Stat(directory, &info) != 0 || !info.is_directory)) {
    // The host may hand back a watch that a held listing already uses; ending it would cut that
    // listing off from its changes.
    if (listings_.count(watch) == 0) disk_.EndWatch(watch);
    watched = false;
  }
  std::vector<std::string> names;
  if (const int listed = disk_.ListDirectory(directory, &names); listed != 0) {
    if (watched && listings_.count(watch) == 0) disk_.EndWatch(watch);
    return listed;
  }
  std::size_t name_bytes = 0;
  for (const std::string& entry : names) {
    // The answer comes straight from this reading, so it stands even when the directory cannot be
    // watched and nothing is kept.
    if (SameIgnoringAsciiCase(entry, name)) found->push_back(entry);
    name_bytes += entry.size();
  }
  if (!watched) return 0;

  if (const auto same = listings_.find(watch); same != listings_.end()) {
    // Another path to a directory already followed.
    same->second.paths.push_back(directory);
    watch_of_.emplace(directory, Path{watch, round_});
    same->second.last_use = ++uses_;
    return 0;
  }
  Listing& listing = listings_[watch];
  listing.device = info.device;
  listing.inode = info.inode;
  listing.paths.push_back(directory);
  listing.last_use = ++uses_;
  listing.names.Reserve(names.size(), name_bytes);
  for (const std::string& entry : names) listing.names.Add(entry);
  Recount(listing);
  watch_of_.emplace(directory, Path{watch, round_});
  // Runs once the new listing is counted, and spares it as the one just looked up.
  MakeRoom(watch);
  return 0;
}

}  // namespace trelk
