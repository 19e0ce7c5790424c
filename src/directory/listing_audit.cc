/*
 * Compares a listing with the files of its folder, by name without regard to letter case. The
 * constructor indexes the folder's files, Line takes the listing's lines one by one and collects
 * the differences, and Finish adds the files that were not listed. Finish moves the collected
 * results out, so it is called once, after the last line. The index points into the files vector
 * given to the constructor, which must stay alive and unchanged until then.
 */
#include "directory/listing_audit.h"

#include <algorithm>
#include <cmath>

#include "directory/listing_line.h"
#include "fsys/clock.h"
#include "fsys/dos_text.h"

namespace trelk {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::int64_t WholeSize(double value) {
  // Written as a negation so that NaN, which fails the comparison, gives 0 too. The upper bound
  // keeps llround within 64 bits.
  if (!(value >= 0) || value > 9.0e15) return 0;
  return static_cast<std::int64_t>(std::llround(value));
}

}  // namespace

std::optional<ListedFile> ReadListedFile(std::string_view line) {
  const FileStatus status = FileLineStatus(line);
  if (status == FileStatus::kNotAFile) return std::nullopt;
  ListedFile file;
  file.status = status;
  const std::string_view head = line.substr(0, std::min<std::size_t>(line.size(), 13));
  file.name = std::string(head.substr(0, head.find_first_of(" \t")));
  // Index 13 is column 14. A digit there means an eight-digit size that starts one column early;
  // otherwise the seven columns from 15 on hold it. Both fields end at column 21.
  const bool eight_digits = line.size() > 13 && IsDigit(line[13]);
  file.size =
      WholeSize(FieldValue(eight_digits ? LineColumns(line, 14, 8) : LineColumns(line, 15, 7)));
  file.date = ListingDate(line);
  return file;
}

CalendarDate LocalDateOf(std::int64_t mtime_seconds) {
  const ClockReading local = LocalTimeOf(mtime_seconds);
  return CalendarDate{local.year, local.month, local.day};
}

ListingAudit::ListingAudit(const std::vector<FolderFile>& files,
                           const std::unordered_set<std::string>& ignored, bool folder_named)
    : folder_named_(folder_named) {
  by_name_.reserve(files.size());
  for (const FolderFile& file : files) {
    std::string upper = UpperAscii(file.name);
    if (ignored.count(upper) != 0) continue;
    // Of names that differ only in letter case, the first keeps the entry.
    by_name_.try_emplace(std::move(upper), OnDisk{&file});
  }
}

void ListingAudit::Line(std::string_view line) {
  last_ = ReadListedFile(line);
  if (!last_) return;
  ++listed_;
  const auto it = by_name_.find(UpperAscii(last_->name));
  // Marked before the status test, so a file listed as deleted or off-line but still on disk is
  // not reported as unlisted.
  if (it != by_name_.end()) it->second.listed = true;
  // Deleted and off-line files are not looked for on disk.
  if (last_->status != FileStatus::kOnline) return;
  ++online_;
  if (it == by_name_.end()) {
    not_on_disk_.push_back(last_->name);
    return;
  }
  ++found_;
  const FolderFile& file = *it->second.file;
  if (last_->size != file.size) {
    size_differs_.push_back(AuditDifference{last_->name, last_->size, file.size, {}, {}});
  }
  if (last_->date) {
    const CalendarDate on_disk = LocalDateOf(file.mtime_seconds);
    const CalendarDate& listed = *last_->date;
    if (listed.year != on_disk.year || listed.month != on_disk.month || listed.day != on_disk.day) {
      date_differs_.push_back(
          AuditDifference{last_->name, last_->size, file.size, listed, on_disk});
    }
  }
}

void ListingAudit::Finish(AuditDirectory& result) {
  result.listed_files = listed_;
  // With five on-line files listed and none found, the files are taken to be elsewhere and the
  // five names are not reported. One found is enough to report the other four, and so is a folder
  // that was named.
  result.kept_elsewhere = !folder_named_ && online_ > 0 && found_ == 0;
  if (!result.kept_elsewhere) result.not_on_disk = std::move(not_on_disk_);
  // A folder that is not where the files are holds other things.
  for (const auto& [upper, entry] : by_name_) {
    if (!entry.listed && !result.kept_elsewhere) result.not_listed.push_back(entry.file->name);
  }
  std::sort(result.not_listed.begin(), result.not_listed.end());
  result.size_differs = std::move(size_differs_);
  result.date_differs = std::move(date_differs_);
}

}  // namespace trelk
