// trelk --audit: every directory the run would count (the listed
// directories and both upload listings of each selected conference),
// its listing's file lines against the files in the folders that hold them.
// Touches nothing on the board.
#pragma once

#include <string>
#include <vector>

#include "fsys/disk.h"
#include "report/audit_report.h"
#include "run/run.h"

namespace trelk {

struct BoardAudit {
  std::vector<AuditDirectory> directories;  // in the run's order
  // A line of the --files-in file that cannot be used: "FILE line N: WHY".
  std::string files_in_error;
};

// files_in: the host path of a --files-in file (empty for none): lines
// "LISTING = FOLDER[;FOLDER...]" naming, in DOS paths, where a listing's
// files are kept; blank lines and lines starting with "#" are passed over.
// Throws Failure when the board cannot be read (its configuration or
// conference table missing, an unmapped drive).
BoardAudit AuditBoard(const RunOptions& options, Disk& disk, const std::string& files_in);

}  // namespace trelk
