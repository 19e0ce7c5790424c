// Paths (or any byte strings) in the order given, each written as the
// number of bytes it shares with the one before and the rest (the whole
// path every kRestart), so that the paths of one folder's files take little
// more than their names; in chunks of kChunk bytes (a path is never split),
// which grow without a copy or the spare room of doubling. A path is found
// again by the number Add gave it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trelk {

class PathLog {
 public:
  std::uint32_t Add(std::string_view path);
  std::string At(std::uint32_t number) const;
  std::uint32_t size() const { return count_; }
  std::size_t bytes() const;

 private:
  static constexpr std::uint32_t kRestart = 16;
  static constexpr std::size_t kChunk = 64 * 1024;
  struct Place {
    std::uint32_t chunk = 0, offset = 0;
  };
  std::vector<std::string> chunks_;
  std::vector<Place> restarts_;  // where every kRestart-th path begins
  std::string last_;
  std::uint32_t count_ = 0;
};

}  // namespace trelk
