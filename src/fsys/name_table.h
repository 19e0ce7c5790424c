// The names of one directory, found ignoring ASCII case in constant time and
// kept in a few bytes more than the names themselves: the names lie end to
// end in one buffer, and an open-addressed table of entry numbers, hashed on
// the upper-case spelling, finds them. A folder of 100,000 names takes about
// 30 bytes a name, where a map of strings would take over 100.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trelk {

class NameTable {
 public:
  NameTable() = default;

  // Adds a name; one already held in the same spelling is not added twice.
  void Add(std::string_view name);
  // Drops the name of exactly that spelling, if held.
  void Drop(std::string_view name);
  // Appends to *found every name held that equals name ignoring ASCII case.
  void Find(std::string_view name, std::vector<std::string>* found) const;

  std::size_t size() const { return live_; }
  // The bytes the table holds on the heap, for the index's bound.
  std::size_t bytes() const {
    return text_.capacity() + entries_.capacity() * sizeof(Entry) +
           slots_.capacity() * sizeof(std::uint32_t);
  }
  // Makes room for n more names of about name_bytes bytes in all.
  void Reserve(std::size_t n, std::size_t name_bytes);

 private:
  struct Entry {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;  // kDropped once the name has left
  };
  static constexpr std::uint32_t kDropped = 0xFFFFFFFFu;
  static constexpr std::uint32_t kEmpty = 0;  // a slot holds an entry number + 1

  static std::uint64_t FoldedHash(std::string_view name);
  std::string_view NameOf(const Entry& entry) const {
    return std::string_view(text_).substr(entry.offset, entry.length);
  }
  // The slot for entry number e + 1 where name hashes; the table has room.
  void Place(std::uint32_t slot_value, std::uint64_t hash);
  // Makes the table anew for the live names, with room for extra more.
  void Rebuild(std::size_t extra);

  std::string text_;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // a power of two in size, at most half full
  std::size_t live_ = 0;
};

}  // namespace trelk
