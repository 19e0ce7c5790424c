// What trelk --dry-run found the run would change: one line a board file,
// like "rewrite  C:\FILES\GAMES\FILES.LST  include line added, backup
// FILES.LST.BAK", then a line of counts; and the same list as the "changes"
// of the run's JSON record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trelk {

struct PlannedChange {
  // "create", "rewrite" (its include line added), "replace", "dates" (only
  // its date and time lines change) or "delete".
  std::string verb;
  std::string dos_path;
  std::string host_path;
  std::int64_t old_size = 0, new_size = 0;
  std::int64_t heading_dropped = 0;  // rewrite: the bytes before the line it now starts from
  std::string backup;  // rewrite, replace: the name of the backup made beside it, if any
  bool backups_kept = true;
};

// The lines (each ended by "\n") and the line of counts.
std::string DryRunText(const std::vector<PlannedChange>& changes);

// The run's JSON record with a "changes" array added (each change's verb,
// path, host path and sizes). A record that does not parse is given back as
// it is.
std::string WithChanges(std::string_view record_json, const std::vector<PlannedChange>& changes);

}  // namespace trelk
