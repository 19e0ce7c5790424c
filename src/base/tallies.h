// The counts of one directory by status, and the status a listing line gives.
#pragma once

#include <cstdint>

namespace trelk {

struct TallyEntry {
  float file_count = 0;       // single precision, as the board's totals always were
  std::int64_t byte_sum = 0;  // 64-bit: a directory of more than 2 GiB is ordinary
};

// What a listing line counts as: no file, or a file with its status.
enum class FileStatus { kNotAFile, kOnline, kDeleted, kOffLine };

// One directory's counts. The conference's running totals (online files,
// online kilobytes) are a TallyEntry of the conference pass.
struct Tallies {
  TallyEntry online;
  TallyEntry deleted;
  TallyEntry off_line;

  // The entry a file line of that status counts into (not kNotAFile).
  TallyEntry& For(FileStatus status) {
    switch (status) {
      case FileStatus::kDeleted:
        return deleted;
      case FileStatus::kOffLine:
        return off_line;
      case FileStatus::kOnline:
      case FileStatus::kNotAFile:
        break;
    }
    return online;
  }
};

}  // namespace trelk
