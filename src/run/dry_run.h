// trelk --dry-run: the whole run done on a ScratchDisk (every write kept in
// a scratch folder outside the board), then each board file the real run
// would change, in the run's order. The board stays byte for byte and date
// for date as it was; no lock file is made where none was.
#pragma once

#include <string>
#include <vector>

#include "fsys/clock.h"
#include "fsys/disk.h"
#include "report/dry_run_report.h"
#include "run/run.h"
#include "screen/screen_output.h"

namespace trelk {

struct DryRunOutcome {
  int status = 0;  // the run's own exit status (1 when it would stop)
  std::vector<PlannedChange> changes;
};

// scratch_folder: an empty folder outside the board, for the run's writes
// (emptied again, not removed). A --summary record (options.summary_path)
// is written for real, with the changes in it; *notice as RunBoard gives it.
DryRunOutcome DryRunBoard(const RunOptions& options, Disk& disk, Clock& clock, ScreenOutput& output,
                          const std::string& scratch_folder, std::string* notice);

}  // namespace trelk
