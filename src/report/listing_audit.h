// One directory's audit: its listing's file lines against the files of the
// folders that hold them. Names match ignoring ASCII case, as on the board.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/calendar.h"
#include "base/tallies.h"
#include "fsys/folder_files.h"
#include "report/audit_report.h"

namespace trelk {

// A file line as the audit reads it: the name is the line up to its first
// blank (columns 1 to 13 at most); the size is the number in columns 15 to
// 21, or 14 to 21 when an eight-digit size starts in column 14; the date is
// the MM-DD-YY of columns 24 to 31 when it is a date of the calendar.
struct ListedFile {
  std::string name;
  FileStatus status = FileStatus::kNotAFile;
  std::int64_t size = 0;
  std::optional<CalendarDate> date;
};

// Nothing for a line that is not a file line (as the tally decides it).
std::optional<ListedFile> ReadListedFile(std::string_view line);

// The local calendar date of a modification time.
CalendarDate LocalDateOf(std::int64_t mtime_seconds);

// One folder's files, shared by the directories whose files it holds: a
// file is listed when any of their listings names it.
class FolderAudit {
 public:
  // ignored: upper-cased names that are the board's own files there (the
  // listings, their backups and header files), never files not listed.
  FolderAudit(std::vector<FolderFile> files, const std::unordered_set<std::string>& ignored);

  // The file of that name in any case, marked as listed; nullptr when none.
  const FolderFile* Take(std::string_view name);
  // Whether a listing found one of its files here: it is a folder of files.
  bool holds_listed_files() const { return holds_listed_; }
  void NoteListedFileFound() { holds_listed_ = true; }
  // The files no listing named, in the order of their names' bytes.
  std::vector<std::string> NotListed() const;

 private:
  struct Entry {
    FolderFile file;
    bool listed = false;
  };
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> by_name_;  // upper-cased name
  bool holds_listed_ = false;
};

// One listing against its folders (the first of a name, in any case, counts).
class ListingAudit {
 public:
  // folder_named says the operator named the folders (then a folder that
  // holds none of the listed files is no sign of files kept elsewhere).
  ListingAudit(std::vector<FolderAudit*> folders, bool folder_named);

  // One line of the listing, in order.
  void Line(std::string_view line);
  // The file line just read (for the board-wide check of files listed in
  // several directories); nullptr after a line that is no file line.
  const ListedFile* last_file() const { return last_ ? &*last_ : nullptr; }

  // The findings into result, but for the files not listed (a folder's,
  // known when its last listing is read: FolderAudit::NotListed).
  void Finish(AuditDirectory& result);

 private:
  std::vector<FolderAudit*> folders_;
  bool folder_named_;
  std::int64_t listed_ = 0;
  std::int64_t online_ = 0;
  std::int64_t found_ = 0;  // online files listed that are on disk
  std::optional<ListedFile> last_;
  std::vector<std::string> not_on_disk_;
  std::vector<AuditDifference> size_differs_, date_differs_;
};

}  // namespace trelk
