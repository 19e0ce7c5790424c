/*
 * Compares a directory's listing with the files on disk. FolderAudit indexes a folder's files by
 * upper-cased name; ListingAudit reads each line, takes the named file from its folders and
 * gathers the differences until Finish hands them over. Folders may be shared between listings, so
 * NotListed is complete only after the last listing that uses the folder has been read.
 */
#include "report/listing_audit.h"

#include <algorithm>
#include <cmath>

#include "fsys/clock.h"
#include "fsys/dos_text.h"
#include "report/listing_line.h"

namespace trelk {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::int64_t WholeSize(double value) {
  // The negated test also catches NaN. The upper bound keeps llround in range: a field like
  // "1E999" reads as infinity and gives 0.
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
  // Never empty, because a file line cannot start with a blank or a tab.
  file.name = std::string(head.substr(0, head.find_first_of(" \t")));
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

FolderAudit::FolderAudit(std::vector<FolderFile> files,
                         const std::unordered_set<std::string>& ignored) {
  entries_.reserve(files.size());
  by_name_.reserve(files.size());
  for (FolderFile& file : files) {
    std::string upper = UpperAscii(file.name);
    if (ignored.count(upper) != 0 || by_name_.count(upper) != 0) continue;
    // The index is taken before the push, so it is the place the entry is about to get. entries_
    // does not grow after the constructor, which keeps the pointers Take returns valid.
    by_name_.emplace(std::move(upper), entries_.size());
    entries_.push_back(Entry{std::move(file)});
  }
}

const FolderFile* FolderAudit::Take(std::string_view name) {
  const auto it = by_name_.find(UpperAscii(name));
  if (it == by_name_.end()) return nullptr;
  Entry& entry = entries_[it->second];
  entry.listed = true;
  return &entry.file;
}

std::vector<std::string> FolderAudit::NotListed() const {
  std::vector<std::string> names;
  for (const Entry& entry : entries_) {
    if (!entry.listed) names.push_back(entry.file.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

ListingAudit::ListingAudit(std::vector<FolderAudit*> folders, bool folder_named)
    : folders_(std::move(folders)), folder_named_(folder_named) {}

void ListingAudit::Line(std::string_view line) {
  last_ = ReadListedFile(line);
  if (!last_) return;
  ++listed_;
  const FolderFile* on_disk = nullptr;
  FolderAudit* holder = nullptr;
  // The loop goes on after the first match so that copies in later folders are marked as listed
  // too; the first one is compared. Deleted and off-line names also mark their files here, before
  // the return below.
  for (FolderAudit* folder : folders_) {
    if (const FolderFile* file = folder->Take(last_->name); file != nullptr && !on_disk) {
      on_disk = file;
      holder = folder;
    }
  }
  // Deleted and off-line files are not looked for on disk.
  if (last_->status != FileStatus::kOnline) return;
  ++online_;
  if (on_disk == nullptr) {
    not_on_disk_.push_back(last_->name);
    return;
  }
  ++found_;
  holder->NoteListedFileFound();
  if (last_->size != on_disk->size) {
    size_differs_.push_back(AuditDifference{last_->name, last_->size, on_disk->size, {}, {}});
  }
  // A line without a valid date is not compared by date. A file can be in both lists, once for
  // size and once for date.
  if (last_->date) {
    const CalendarDate disk_date = LocalDateOf(on_disk->mtime_seconds);
    const CalendarDate& listed = *last_->date;
    if (listed.year != disk_date.year || listed.month != disk_date.month ||
        listed.day != disk_date.day) {
      date_differs_.push_back(
          AuditDifference{last_->name, last_->size, on_disk->size, listed, disk_date});
    }
  }
}

void ListingAudit::Finish(AuditDirectory& result) {
  result.listed_files = listed_;
  // With 40 online files and none found, the directory counts as kept elsewhere and the 40 names
  // are left out; with one found, the other 39 are reported.
  result.kept_elsewhere = !folder_named_ && online_ > 0 && found_ == 0;
  if (!result.kept_elsewhere) result.not_on_disk = std::move(not_on_disk_);
  // The lists are moved out, so Finish is to be called once, after the last line.
  result.size_differs = std::move(size_differs_);
  result.date_differs = std::move(date_differs_);
}

}  // namespace trelk
