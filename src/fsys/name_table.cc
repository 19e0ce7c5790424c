/*
 * Keeps a directory's names end to end in one buffer and finds them by linear probing over a table
 * of entry numbers. Add and Drop match the exact spelling and Find ignores ASCII case, yet all
 * three follow the same chain, from the folded hash towards the first empty slot. A dropped name
 * keeps its slot so that chains stay unbroken, until Rebuild copies the live names into fresh
 * storage.
 */
#include "fsys/name_table.h"

#include "fsys/dos_text.h"

namespace trelk {

std::uint64_t NameTable::FoldedHash(std::string_view name) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(AsciiUpper(c));
    hash *= 1099511628211ull;
  }
  // The slot comes from the low bits alone, so high bits are mixed into them.
  return hash ^ (hash >> 29);
}

void NameTable::Place(std::uint32_t slot_value, std::uint64_t hash) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i] != kEmpty) i = (i + 1) & mask;
  slots_[i] = slot_value;
}

void NameTable::Rebuild(std::size_t extra) {
  // Eight names need 2 * 8 + 2 = 18, so 16 doubles to 32 slots; the spare slots are what ends a
  // probe.
  std::size_t wanted = 16;
  while (wanted < 2 * (live_ + extra) + 2) wanted *= 2;
  std::size_t live_bytes = 0;
  for (const Entry& entry : entries_) {
    if (entry.length != kDropped) live_bytes += entry.length;
  }
  std::string text;
  std::vector<Entry> entries;
  text.reserve(live_bytes);
  entries.reserve(live_ + extra);
  for (const Entry& entry : entries_) {
    if (entry.length == kDropped) continue;
    entries.push_back({static_cast<std::uint32_t>(text.size()), entry.length});
    text.append(NameOf(entry));
  }
  // NameOf reads text_ and entries_, so both stay as they were until the copying is done.
  text_ = std::move(text);
  entries_ = std::move(entries);
  slots_ = std::vector<std::uint32_t>(wanted, kEmpty);
  for (std::size_t e = 0; e < entries_.size(); ++e) {
    Place(static_cast<std::uint32_t>(e + 1), FoldedHash(NameOf(entries_[e])));
  }
}

void NameTable::Reserve(std::size_t n, std::size_t name_bytes) {
  text_.reserve(text_.size() + name_bytes);
  entries_.reserve(entries_.size() + n);
  if (2 * (entries_.size() + n) + 2 > slots_.size()) Rebuild(n);
}

void NameTable::Add(std::string_view name) {
  const std::uint64_t hash = FoldedHash(name);
  if (!slots_.empty()) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask; slots_[i] != kEmpty; i = (i + 1) & mask) {
      const Entry& entry = entries_[slots_[i] - 1];
      if (entry.length != kDropped && NameOf(entry) == name) return;
    }
  }
  // Every entry, dropped ones too, holds a slot until the table is made anew
  // (without them), at twice the room.
  if (2 * (entries_.size() + 1) + 2 > slots_.size()) Rebuild(live_ + 1);
  entries_.push_back(
      {static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(name.size())});
  text_.append(name);
  ++live_;
  // The hash does not depend on the table's size, so it still holds after a Rebuild.
  Place(static_cast<std::uint32_t>(entries_.size()), hash);
}

void NameTable::Drop(std::string_view name) {
  if (slots_.empty()) return;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = FoldedHash(name) & mask; slots_[i] != kEmpty; i = (i + 1) & mask) {
    Entry& entry = entries_[slots_[i] - 1];
    if (entry.length != kDropped && NameOf(entry) == name) {
      entry.length = kDropped;
      --live_;
      break;
    }
  }
  // With 100 entries the table is made anew once 49 are live, since 100 > 98.
  if (entries_.size() > 64 && entries_.size() > 2 * live_) Rebuild(0);
}

void NameTable::Find(std::string_view name, std::vector<std::string>* found) const {
  if (slots_.empty()) return;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = FoldedHash(name) & mask; slots_[i] != kEmpty; i = (i + 1) & mask) {
    const Entry& entry = entries_[slots_[i] - 1];
    if (entry.length != kDropped && SameIgnoringAsciiCase(NameOf(entry), name)) {
      // No stop at the first match: spellings that differ only in case lie on one chain.
      found->emplace_back(NameOf(entry));
    }
  }
}

}  // namespace trelk
