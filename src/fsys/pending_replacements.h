// Replacements waiting for their last steps. Each replaced file's temporary
// must reach the disk before it is renamed over its target, and waiting for
// the disk once per file, one file after the other, takes longer than all the
// rest of the work on a big board. A waiting replacement has its write-back
// started at once; the waits come later, a batch at a time, when most of the
// writing is done, for the whole batch at once (SyncEach). Until its rename
// the target keeps its old text, whole.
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

  // Takes over the entry's descriptor and starts its write-back.
  void Add(Entry entry);
  bool empty() const { return entries_.empty(); }
  bool full() const { return entries_.size() >= kBatch; }
  // Whether host_path is the target or temporary of a waiting replacement.
  bool Holds(const std::string& host_path) const;

  // Syncs, closes and renames each waiting temporary over its target, in the
  // order they came. Stops at the first that fails: that one is abandoned
  // (its temporary removed, its target untouched) and returned; the later
  // ones keep waiting.
  std::optional<Failed> FinishAll();
  // Closes and removes every waiting temporary; the targets stay as they were.
  void AbandonAll() noexcept;

 private:
  Disk& disk_;
  std::vector<Entry> entries_;
  std::unordered_multiset<std::string> paths_;  // the entries' targets and temporaries
};

}  // namespace trelk
