// Replacements waiting for their last steps. Each replaced file's temporary
// must reach the disk before it is renamed over its target, and waiting for
// the disk once per file, one file after the other, takes longer than all the
// rest of the work on a big board. When a batch is full, its syncs are begun
// together (BeginSyncs) and run while the next batch is written; the next
// full batch ends them and renames their files, in the order they came.
// Until its rename a target keeps its old text, whole. The renames reach the
// disk with their directories: each directory a batch renamed into is
// synced once, along with the next batch's files (or at the end).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "fsys/disk.h"

namespace trelk {

class PendingReplacements {
 public:
  struct Entry {
    int fd = -1;  // the open, fully written temporary
    std::string temp_path;
    std::string target_path;
    std::string dos_path;  // the target, for a failure's report
  };
  struct Failed {
    int err = 0;
    std::string_view step;  // "sync", "close" or "replace"
    Entry entry;
  };

  static constexpr std::size_t kBatch = 64;

  explicit PendingReplacements(Disk& disk) : disk_(disk) {}
  PendingReplacements(const PendingReplacements&) = delete;
  PendingReplacements& operator=(const PendingReplacements&) = delete;
  ~PendingReplacements() { AbandonAll(); }

  // Takes over the entry's descriptor.
  void Add(Entry entry);
  bool empty() const {
    return entries_.empty() && syncing_.empty() && unsynced_.empty() && syncing_dirs_.empty();
  }
  bool full() const { return entries_.size() >= kBatch; }
  // Whether host_path is the target or temporary of a waiting replacement.
  bool Holds(const std::string& host_path) const;

  // Ends the syncs begun for the batch before (renaming its temporaries over
  // their targets) and begins this one's.
  // Also with a batch not yet full (none: nothing is begun).
  std::optional<Failed> Advance();
  // Syncs, closes and renames every waiting temporary over its target, in the
  // order they came. Stops at the first that fails: that one is abandoned
  // (its temporary removed, its target untouched) and returned; the later
  // ones keep waiting. Advance does the same with the batch before.
  std::optional<Failed> FinishAll();
  // Closes and removes every waiting temporary; the targets stay as they were.
  void AbandonAll() noexcept;

 private:
  void BeginSyncing();
  std::optional<Failed> EndSyncing();
  void ForgetPath(const std::string& path);  // one of the paths held

  // A directory whose renames are still to be made durable, and the first
  // file renamed into it (to name in a failure).
  struct Directory {
    std::string host_path;
    std::string target_path;
    std::string dos_path;
  };
  void NoteRenamed(const Entry& entry);

  Disk& disk_;
  std::vector<Entry> entries_;           // the batch being filled
  std::vector<Entry> syncing_;           // the batch whose syncs are running
  std::vector<Directory> unsynced_;      // directories renamed into since the last syncs
  std::vector<Directory> syncing_dirs_;  // those whose syncs are running
  bool syncs_begun_ = false;
  std::unordered_multiset<std::string> paths_;  // the entries' targets and temporaries
};

}  // namespace trelk
