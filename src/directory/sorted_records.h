// A set of small fixed-size records, kept in about their own size: sorted
// runs of falling sizes, each at least twice the next (so there are few), and
// the newest records in a short unsorted tail. A record put in goes to the
// tail; a full tail becomes a run, and runs of like size are merged. A run
// remembers a few records for each of tens of thousands of directories,
// where a tree would take three times their bytes.
//
// Records are ordered and told apart by operator< alone; a record put in
// with the key of one held replaces it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace trelk {

template <typename Record>
class SortedRecords {
 public:
  // The record held with record's key, or nullptr.
  const Record* Find(const Record& key) const { return At(*this, key); }

  void Put(const Record& record) {
    if (Record* held = At(*this, record)) {
      *held = record;
      return;
    }
    tail_.push_back(record);
    ++size_;
    if (tail_.size() < kTail) return;
    std::sort(tail_.begin(), tail_.end());
    runs_.push_back(std::move(tail_));
    tail_ = {};
    while (runs_.size() > 1 && runs_[runs_.size() - 2].size() < 2 * runs_.back().size()) {
      std::vector<Record> last = std::move(runs_.back());
      runs_.pop_back();
      std::vector<Record>& into = runs_.back();
      const std::size_t middle = into.size();
      into.insert(into.end(), last.begin(), last.end());
      std::inplace_merge(into.begin(), into.begin() + static_cast<std::ptrdiff_t>(middle),
                         into.end());
    }
  }

  std::size_t size() const { return size_; }

 private:
  static constexpr std::size_t kTail = 64;
  static bool Same(const Record& a, const Record& b) { return !(a < b) && !(b < a); }

  // The record held with key's key in self (const or not), or nullptr.
  template <typename Self>
  static auto At(Self& self, const Record& key) -> decltype(&self.tail_.front()) {
    for (auto& held : self.tail_) {
      if (Same(held, key)) return &held;
    }
    for (auto& run : self.runs_) {
      const auto it = std::lower_bound(run.begin(), run.end(), key);
      if (it != run.end() && Same(*it, key)) return &*it;
    }
    return nullptr;
  }

  std::vector<std::vector<Record>> runs_;  // each sorted, at least twice the next in size
  std::vector<Record> tail_;
  std::size_t size_ = 0;
};

}  // namespace trelk
