// The names of the directories that lookups search, kept current. Finding
// that a name is missing in every spelling means reading its whole directory;
// a run that creates a backup and a header file for each of thousands of
// listings would read the same growing directories over and over. The index
// reads a directory once, then follows every change the host reports for it
// (WatchDirectory), whoever makes the change. Where the host cannot report
// every change, or a directory's watch is lost, the directory is read anew.
// A directory of any number of names is held: it was read whole to be
// looked up at all, and its NameTable takes little more than the names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fsys/disk.h"
#include "fsys/name_table.h"

namespace trelk {

class DirectoryIndex {
 public:
  explicit DirectoryIndex(Disk& disk) : disk_(disk) {}
  DirectoryIndex(const DirectoryIndex&) = delete;
  DirectoryIndex& operator=(const DirectoryIndex&) = delete;
  ~DirectoryIndex();

  // Sets *found to the entries of directory whose names equal name ignoring
  // ASCII case, in no particular order. 0, or the errno of listing the
  // directory (ENOENT when it is missing).
  int Find(const std::string& directory, std::string_view name, std::vector<std::string>* found);

  // Whether directory is followed and, as its names were last brought up to
  // date, holds no spelling of name: a guess made without a word to the
  // host, for a lookup to ask Find first (which answers) rather than look at
  // the name itself.
  bool SeemsMissing(const std::string& directory, std::string_view name) const;

  // A round of lookups: while one is open (rounds nest), Find checks once
  // per followed directory that its path still leads to it, at the first
  // Find of the round, rather than at every Find; the changes the host
  // reports are still read at every Find. Outside a round every Find checks.
  // A snapshot round, for lookups between which nothing is written (the
  // board read before a run), also reads the changes once, at its first
  // Find: the names as they were then serve the round's other Finds. A
  // snapshot opened within a round is a round of its own for the changes.
  void BeginRound(bool snapshot = false);
  void EndRound(bool snapshot = false);
  // A file was put in place (or is about to be): an open snapshot reads the
  // changes again at its next Find.
  void Written() { snapshot_read_ = false; }

  // Bounds: directories followed at once, and the bytes their names take
  // over all of them (about a million names). The directory looked up last
  // is held whatever its size; the least used others are let go to keep
  // the rest within the bound.
  static constexpr std::size_t kMaxDirectories = 16;
  static constexpr std::size_t kMaxBytes = std::size_t{32} << 20;

  // The directories and the bytes held now.
  std::size_t directories() const { return listings_.size(); }
  std::size_t bytes() const { return bytes_; }

 private:
  struct Listing {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    NameTable names;
    std::size_t bytes = 0;           // names.bytes() when last counted
    std::vector<std::string> paths;  // the host paths that reach the directory
    std::uint64_t last_use = 0;
  };
  struct Path {
    int watch = -1;
    std::uint64_t checked_round = 0;  // the round whose Find checked where it leads
  };

  void ApplyChanges();
  void Recount(Listing& listing);
  void Forget(int watch);
  void ForgetAll();
  // Lets go of the least used listings, keeping keep, while more than
  // kMaxDirectories are held or their names take more than kMaxBytes.
  void MakeRoom(int keep);

  Disk& disk_;
  std::unordered_map<std::string, Path> watch_of_;  // host path -> its watch
  std::unordered_map<int, Listing> listings_;       // by watch
  std::size_t bytes_ = 0;
  std::uint64_t uses_ = 0;
  std::uint64_t round_ = 0;  // the open round's number; 0 outside a round
  std::uint64_t rounds_ = 0;
  int round_depth_ = 0;
  int snapshot_depth_ = 0;
  bool snapshot_read_ = false;  // the open snapshot has read the changes
  std::vector<NameChange> changes_;
  mutable std::vector<std::string> peeked_;  // SeemsMissing's finds
};

}  // namespace trelk
