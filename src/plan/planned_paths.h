// The host paths a run reads or writes, as its plan places them: what a run
// that stays root examines, with the folders on their way, before it
// touches anything.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "plan/board_plan.h"

namespace trelk {

// The main directory, then every file the plan names for the conferences
// the run passes (their directory list files and DirectoryListFiles, their
// own listings' parts, each directory's listing, TRELK folder, HeaderFile,
// backup and include file), then the board's own files (the configuration
// and record files, the Bulletin, the master listing and its parts,
// NEWFILES.*, the include files, the --summary file), in that order, to
// visit until it returns false. A file the plan could not resolve (an
// unmapped drive) is left out: the run stops on it before it writes
// anything. A path may not be there yet; the folder it is to be made in is
// the one that counts. A path named twice may come twice (nothing is held
// to tell: the walk keeps no more than one directory's files).
void VisitPlannedPaths(const BoardPlan& plan, const std::string& main_directory,
                       const std::function<bool(const std::string&)>& visit);

// The same paths, each once.
std::vector<std::string> PlannedPaths(const BoardPlan& plan, const std::string& main_directory);

}  // namespace trelk
