// What trelk --audit found: for each directory, the listing's file lines
// against the files in the folders that hold them; as the report's text and
// as the "audit" object of the run's JSON record. Names and paths are the
// board's code page 437 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/calendar.h"

namespace trelk {

// A file whose listed size or date is not the file's on disk.
struct AuditDifference {
  std::string name;  // as the listing writes it
  std::int64_t listed_size = 0, disk_size = 0;
  CalendarDate listed_date, disk_date;
};

// A file (name and size) that another directory lists too.
struct AuditDuplicate {
  std::string name;
  std::int64_t size = 0;
  int conference_number = 0;  // the other directory
  int directory_number = 0;
  std::string listing;
};

struct AuditDirectory {
  int conference_number = 0;
  std::string conference_name;
  int number = 0;                    // 1 up, 1000 or 1001
  std::string description;           // trailing blanks removed
  std::string listing;               // DOS path, trailing blanks removed
  std::vector<std::string> folders;  // the host folders its files were looked for in
  std::int64_t listed_files = 0;     // file lines of any status
  bool listing_missing = false;      // no listing with content: nothing compared
  // The folder holds none of the files listed online (and the board named
  // no folder for it): the files are likely kept elsewhere, and each of them
  // is not reported as missing.
  bool kept_elsewhere = false;

  std::vector<std::string> not_on_disk;  // listed online, no such file
  std::vector<std::string> not_listed;   // a file of the folder no line names
  std::vector<AuditDifference> size_differs;
  std::vector<AuditDifference> date_differs;
  std::vector<AuditDuplicate> listed_elsewhere;

  bool Matches() const {
    return !kept_elsewhere && not_on_disk.empty() && not_listed.empty() && size_differs.empty() &&
           date_differs.empty() && listed_elsewhere.empty();
  }
};

struct AuditCounts {
  std::int64_t directories = 0, files_listed = 0, not_on_disk = 0, not_listed = 0, size_differs = 0,
               date_differs = 0, listed_elsewhere = 0, kept_elsewhere = 0;
};
AuditCounts CountAudit(const std::vector<AuditDirectory>& directories);

// The report: for each directory that does not match, its conference's line
// (once), its own line and one line a finding, then one line of counts.
// Lines end in "\n" (the report goes to the terminal or a mail, not to the
// board); board text is shown as UTF-8.
std::string AuditText(const std::vector<AuditDirectory>& directories);

// The record --summary writes for an audit: one JSON object (two blanks an
// indent) with the exit status, the counts and an "audit" object that holds
// every directory and its lists.
std::string AuditRecordJson(const std::vector<AuditDirectory>& directories, int exit_status);

}  // namespace trelk
