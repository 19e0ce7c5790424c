// The host paths a run reads or writes, as its plan places them: what a run
// that stays root examines, with the folders on their way, before it
// touches anything.
#pragma once

#include <string>
#include <vector>

#include "plan/board_plan.h"

namespace trelk {

// The main directory, then every file the plan names for the conferences
// the run passes (their directory list files and DirectoryListFiles, their
// own listings' parts, each directory's listing, TRELK folder, HeaderFile,
// backup and include file), then the board's own files (the configuration
// and record files, the Bulletin, the master listing and its parts,
// NEWFILES.*, the include files, the --summary file): each once, in that
// order. A file the plan could not resolve (an unmapped drive) is left out:
// the run stops on it before it writes anything. A path may not be there
// yet; the folder it is to be made in is the one that counts.
std::vector<std::string> PlannedPaths(const BoardPlan& plan, const std::string& main_directory);

}  // namespace trelk
