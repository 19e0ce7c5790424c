// The host folders a run reads from or writes into, as its plan places
// them: what a run that stays root examines before it touches anything.
#pragma once

#include <string>
#include <vector>

#include "plan/board_plan.h"

namespace trelk {

// The main directory, then the folder of every file the plan names for the
// conferences the run passes (their directory list files and
// DirectoryListFiles, their own listings' parts, each directory's listing,
// HeaderFile, TRELK folder itself, backup and include file) and of the
// board's own files (the configuration and record files, the Bulletin, the
// master listing and its parts, NEWFILES.*, the include files, the --summary
// file), each once, in that order. A file the plan could not resolve (an
// unmapped drive) is left out: the run stops on it before it writes
// anything. A folder may not be there yet; its nearest folder that is there
// is the one to examine.
std::vector<std::string> PlannedFolders(const BoardPlan& plan, const std::string& main_directory);

}  // namespace trelk
