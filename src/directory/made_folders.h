// The host paths (letter case folded) of the folders a run has made, a few
// bytes each: the paths front-coded in a PathLog, found by a hash of the
// path; a path whose hash another one has too is told apart by reading the
// held one back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "directory/packed_records.h"
#include "directory/path_log.h"

namespace trelk {

class MadeFolders {
 public:
  bool Has(std::string_view folded) const;
  // A path not held yet.
  void Add(std::string_view folded);
  std::size_t bytes() const;

 private:
  using Seen = HashedNumber;  // a path by its hash, numbered in paths_
  static std::uint32_t Hash(std::string_view path);

  PackedRecords<Seen> seen_;                                    // the first path of each hash
  std::unordered_multimap<std::uint32_t, std::uint32_t> more_;  // the others
  PathLog paths_;
};

}  // namespace trelk
