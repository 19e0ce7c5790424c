/*
 * Remembers paths by a 32-bit hash, confirming each match against the stored text, so that a
 * shared hash never passes for a shared path.
 */
#include "directory/made_folders.h"

#include <functional>

namespace trelk {

std::uint32_t MadeFolders::Hash(std::string_view path) {
  const std::uint64_t hash = std::hash<std::string_view>{}(path);
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

bool MadeFolders::Has(std::string_view folded) const {
  const std::uint32_t hash = Hash(folded);
  const std::optional<Seen> seen = seen_.Find({hash, 0});
  if (!seen) return false;
  if (paths_.At(seen->number) == folded) return true;
  const auto [first, last] = more_.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    if (paths_.At(it->second) == folded) return true;
  }
  return false;
}

void MadeFolders::Add(std::string_view folded) {
  const std::uint32_t hash = Hash(folded);
  const std::uint32_t number = paths_.Add(folded);
  // Looked up before Put, which would replace the first path's number under this hash and leave
  // that path unfindable; later ones go to more_.
  if (seen_.Find({hash, 0})) {
    more_.emplace(hash, number);
  } else {
    seen_.Put({hash, number});
  }
}

std::size_t MadeFolders::bytes() const {
  // Each more_ entry is reckoned as 16 bytes, an estimate.
  return seen_.bytes() + paths_.bytes() + more_.size() * 2 * sizeof(std::uint64_t);
}

}  // namespace trelk
