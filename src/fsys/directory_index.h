// The names of the directories that lookups search, kept current. Finding
// that a name is missing in every spelling means reading its whole directory;
// a run that creates a backup and a header file for each of thousands of
// listings would read the same growing directories over and over. The index
// reads a directory once, then follows every change the host reports for it
// (WatchDirectory), whoever makes the change. Where the host cannot report
// every change, or a directory's watch is lost, the directory is read anew.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fsys/disk.h"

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

  // Bounds: directories followed at once, and names held over all of them.
  static constexpr std::size_t kMaxDirectories = 16;
  static constexpr std::size_t kMaxNames = 20000;

 private:
  struct Listing {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::unordered_multimap<std::string, std::string> names;  // upper case -> entry
    std::vector<std::string> paths;  // the host paths that reach the directory
    std::uint64_t last_use = 0;
  };

  void ApplyChanges();
  void Add(Listing& listing, std::string name);
  void Drop(Listing& listing, const std::string& name);
  void Forget(int watch);
  void ForgetAll();
  // Makes room for a listing of n names; false when it cannot be held.
  bool MakeRoom(std::size_t n);

  Disk& disk_;
  std::unordered_map<std::string, int> watch_of_;  // host path -> watch
  std::unordered_map<int, Listing> listings_;      // by watch
  std::size_t name_count_ = 0;
  std::uint64_t uses_ = 0;
  std::vector<NameChange> changes_;
};

}  // namespace trelk
