// A set of small fixed-size records kept in a few bytes each: sorted runs of
// falling sizes (each at least twice the next, so there are few), and the
// newest records in a short unsorted tail. A run is packed in blocks of
// kBlock records: a block's first record whole, each other one as the
// differences of its fields from the record before (a varint each), so that
// the identities of a board's files (one device, inodes close together, like
// sizes and dates) take a third of their bytes or less. A full tail becomes
// a run, and runs of like size are merged a record at a time into a new
// packed run, so that a merge holds no more than the two runs and the new.
//
// A Record gives its fields as numbers and is made from them again:
//   static constexpr std::size_t kFields, kKeys;  // kKeys <= kFields
//   void ToFields(std::uint64_t* fields) const;
//   static Record FromFields(const std::uint64_t* fields);
// Records are ordered and told apart by their first kKeys fields; a record
// put in with the key of one held replaces it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace trelk {

template <typename Record>
class PackedRecords {
 public:
  static constexpr std::size_t kFields = Record::kFields;
  static constexpr std::size_t kKeys = Record::kKeys;
  static_assert(kKeys >= 1 && kKeys <= kFields);

  // The record held with record's key.
  std::optional<Record> Find(const Record& key) const {
    const Fields fields = FieldsOf(key);
    if (const std::optional<Fields> held = FindFields(fields))
      return Record::FromFields(held->data());
    return std::nullopt;
  }

  void Put(const Record& record) {
    const Fields fields = FieldsOf(record);
    for (Fields& held : tail_) {
      if (Compare(held, fields) == 0) {
        held = fields;
        return;
      }
    }
    // A record held in a run is shadowed by the tail's (the newer) until
    // the two runs meet in a merge; one held as it is changes nothing.
    if (const std::optional<Fields> held = FindInRuns(fields)) {
      if (*held == fields) return;
    } else {
      ++size_;
    }
    tail_.push_back(fields);
    if (tail_.size() < kTail) return;
    std::sort(tail_.begin(), tail_.end(),
              [](const Fields& a, const Fields& b) { return Compare(a, b) < 0; });
    RunWriter tail_run(tail_.size(), 0);
    for (const Fields& f : tail_) tail_run.Add(f);
    runs_.push_back(tail_run.Finish());
    tail_.clear();
    while (runs_.size() > 1 && runs_[runs_.size() - 2].count < 2 * runs_.back().count) {
      Run merged = Merge(runs_[runs_.size() - 2], runs_.back());
      runs_.pop_back();
      runs_.back() = std::move(merged);
    }
  }

  // The number of keys held.
  std::size_t size() const { return size_; }

  // The bytes the records take (runs and tail, not counting the spare room
  // of the tail's vector): what a run's memory figures name.
  std::size_t bytes() const {
    std::size_t total = tail_.size() * sizeof(Fields);
    for (const Run& run : runs_) {
      total += run.bytes.size() + run.firsts.size() * sizeof(Fields) +
               run.starts.size() * sizeof(std::uint32_t);
    }
    return total;
  }

 private:
  using Fields = std::array<std::uint64_t, kFields>;
  static constexpr std::size_t kTail = 128;
  static constexpr std::size_t kBlock = 16;

  struct Run {
    std::vector<Fields> firsts;         // each block's first record
    std::vector<std::uint32_t> starts;  // where each block's other records begin in bytes
    std::vector<unsigned char> bytes;
    std::size_t count = 0;
    Fields last{};  // its greatest record: a key past it is not looked for
  };

  static Fields FieldsOf(const Record& record) {
    Fields fields{};
    record.ToFields(fields.data());
    return fields;
  }

  static int Compare(const Fields& a, const Fields& b) {
    for (std::size_t i = 0; i < kKeys; ++i) {
      if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
  }

  // Writes a run's records in their order.
  class RunWriter {
   public:
    // records: at most this many; bytes: about this many bytes of
    // differences (more or less only costs a reallocation).
    RunWriter(std::size_t records, std::size_t bytes) {
      run_.firsts.reserve((records + kBlock - 1) / kBlock);
      run_.starts.reserve((records + kBlock - 1) / kBlock);
      run_.bytes.reserve(bytes);
    }
    void Add(const Fields& fields) {
      if (run_.count % kBlock == 0) {
        if (run_.bytes.size() > UINT32_MAX) throw std::length_error("packed records");
        run_.firsts.push_back(fields);
        run_.starts.push_back(static_cast<std::uint32_t>(run_.bytes.size()));
      } else {
        for (std::size_t i = 0; i < kFields; ++i) {
          // The difference as a signed number, its sign in the lowest bit.
          const auto difference = static_cast<std::int64_t>(fields[i] - last_[i]);
          std::uint64_t z = (static_cast<std::uint64_t>(difference) << 1) ^
                            static_cast<std::uint64_t>(difference >> 63);
          while (z >= 0x80) {
            run_.bytes.push_back(static_cast<unsigned char>(z | 0x80));
            z >>= 7;
          }
          run_.bytes.push_back(static_cast<unsigned char>(z));
        }
      }
      last_ = fields;
      run_.last = fields;
      ++run_.count;
    }
    Run Finish() {
      run_.firsts.shrink_to_fit();
      run_.starts.shrink_to_fit();
      run_.bytes.shrink_to_fit();
      return std::move(run_);
    }

   private:
    Run run_;
    Fields last_{};
  };

  // Reads a run's records in their order, from a block's start.
  class RunReader {
   public:
    explicit RunReader(const Run& run, std::size_t block = 0) : run_(run), index_(block * kBlock) {}
    bool Next(Fields* fields) {
      if (index_ >= run_.count) return false;
      if (index_ % kBlock == 0) {
        last_ = run_.firsts[index_ / kBlock];
        at_ = run_.starts[index_ / kBlock];
      } else {
        for (std::size_t i = 0; i < kFields; ++i) {
          std::uint64_t z = 0;
          for (int shift = 0;; shift += 7) {
            const unsigned char byte = run_.bytes[at_++];
            z |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if (byte < 0x80) break;
          }
          last_[i] += (z >> 1) ^ (~(z & 1) + 1);
        }
      }
      ++index_;
      *fields = last_;
      return true;
    }

   private:
    const Run& run_;
    std::size_t index_;
    std::size_t at_ = 0;
    Fields last_{};
  };

  static std::optional<Fields> FindIn(const Run& run, const Fields& key) {
    // New files' identities mostly come after every one held.
    if (run.count == 0 || Compare(key, run.last) > 0) return std::nullopt;
    const auto after =
        std::upper_bound(run.firsts.begin(), run.firsts.end(), key,
                         [](const Fields& a, const Fields& b) { return Compare(a, b) < 0; });
    if (after == run.firsts.begin()) return std::nullopt;
    RunReader reader(run, static_cast<std::size_t>(after - run.firsts.begin()) - 1);
    Fields fields;
    for (std::size_t i = 0; i < kBlock && reader.Next(&fields); ++i) {
      const int order = Compare(fields, key);
      if (order == 0) return fields;
      if (order > 0) break;
    }
    return std::nullopt;
  }

  std::optional<Fields> FindInRuns(const Fields& key) const {
    for (auto run = runs_.rbegin(); run != runs_.rend(); ++run) {
      if (std::optional<Fields> found = FindIn(*run, key)) return found;
    }
    return std::nullopt;
  }

  std::optional<Fields> FindFields(const Fields& key) const {
    for (const Fields& held : tail_) {
      if (Compare(held, key) == 0) return held;
    }
    return FindInRuns(key);
  }

  // older and newer merged; a key held in both keeps newer's record.
  static Run Merge(const Run& older, const Run& newer) {
    RunWriter out(older.count + newer.count, older.bytes.size() + newer.bytes.size());
    RunReader a(older), b(newer);
    Fields fa, fb;
    bool has_a = a.Next(&fa), has_b = b.Next(&fb);
    while (has_a || has_b) {
      const int order = !has_a ? 1 : !has_b ? -1 : Compare(fa, fb);
      if (order < 0) {
        out.Add(fa);
        has_a = a.Next(&fa);
      } else {
        out.Add(fb);
        has_b = b.Next(&fb);
        if (order == 0) has_a = a.Next(&fa);
      }
    }
    return out.Finish();
  }

  std::vector<Run> runs_;  // each sorted, at least twice the next in records
  std::vector<Fields> tail_;
  std::size_t size_ = 0;
};

// The commonest record: a 32-bit hash of a key and the number of the first
// thing held under it, ordered by the hash alone (the holder tells apart
// keys that share a hash by reading the thing back).
struct HashedNumber {
  std::uint32_t hash = 0;
  std::uint32_t number = 0;
  static constexpr std::size_t kFields = 2;
  static constexpr std::size_t kKeys = 1;
  void ToFields(std::uint64_t* fields) const {
    fields[0] = hash;
    fields[1] = number;
  }
  static HashedNumber FromFields(const std::uint64_t* fields) {
    return {static_cast<std::uint32_t>(fields[0]), static_cast<std::uint32_t>(fields[1])};
  }
};

}  // namespace trelk
