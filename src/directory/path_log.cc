/*
 * Stores byte strings front-coded in append-only chunks and rebuilds one from its number. Add
 * compares a path with last_, writes two varint lengths and the differing tail, and notes every
 * kRestart-th record's place in restarts_. At starts from such a place and replays records in
 * order, so both must agree on the record layout and on kRestart.
 */
#include "directory/path_log.h"

#include <algorithm>
#include <stdexcept>

namespace trelk {

std::uint32_t PathLog::Add(std::string_view path) {
  if (count_ == UINT32_MAX || chunks_.size() >= UINT32_MAX) throw std::length_error("paths");
  std::size_t shared = 0;
  if (count_ % kRestart != 0) {
    const std::size_t most = std::min(path.size(), last_.size());
    while (shared < most && path[shared] == last_[shared]) ++shared;
  }
  // Two varints, the shared length and the rest's, then the rest.
  char lengths[2 * 10];
  std::size_t used = 0;
  for (std::size_t n : {shared, path.size() - shared}) {
    while (n >= 0x80) {
      // Seven bits go in each byte, low bits first, with the top bit meaning more follow: 200 is
      // written as C8 01.
      lengths[used++] = static_cast<char>(n | 0x80);
      n >>= 7;
    }
    lengths[used++] = static_cast<char>(n);
  }
  const std::size_t size = used + path.size() - shared;
  // Appending stays within the reserved capacity, so a chunk is never moved to grow; a record
  // larger than kChunk gets a chunk of its own size.
  if (chunks_.empty() || chunks_.back().size() + size > chunks_.back().capacity()) {
    chunks_.emplace_back().reserve(std::max(kChunk, size));
  }
  // Taken after the chunk is chosen and before the append, so the place is where this record
  // begins.
  if (count_ % kRestart == 0) {
    restarts_.push_back({static_cast<std::uint32_t>(chunks_.size() - 1),
                         static_cast<std::uint32_t>(chunks_.back().size())});
  }
  chunks_.back().append(lengths, used);
  chunks_.back().append(path.substr(shared));
  last_.assign(path);
  return count_++;
}

std::string PathLog::At(std::uint32_t number) const {
  const Place restart = restarts_[number / kRestart];
  std::size_t chunk = restart.chunk;
  std::size_t at = restart.offset;
  std::string path;
  // For number 37 this starts at restarts_[2], record 32, and decodes six records. The number must
  // have come from Add.
  for (std::uint32_t i = number / kRestart * kRestart;; ++i) {
    if (at == chunks_[chunk].size()) {
      ++chunk;
      at = 0;
    }
    const std::string& bytes = chunks_[chunk];
    std::size_t lengths[2] = {0, 0};
    for (std::size_t& n : lengths) {
      for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        n |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (byte < 0x80) break;
      }
    }
    path.resize(lengths[0]);
    path.append(bytes, at, lengths[1]);
    at += lengths[1];
    if (i == number) return path;
  }
}

std::size_t PathLog::bytes() const {
  std::size_t total = restarts_.capacity() * sizeof(Place);
  for (const std::string& chunk : chunks_) total += chunk.capacity();
  return total;
}

}  // namespace trelk
