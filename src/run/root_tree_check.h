// A run started as root that stays root because the board's main directory
// is root's (no --user chose it) works only on a tree no other user can
// write: the folders it is to read from or write into, taken from its plan,
// are examined before it touches anything.
#pragma once

#include <functional>
#include <string>

#include "fsys/folder_trust.h"
#include "plan/board_plan.h"

namespace trelk {

// The line for stderr (without "trelk: " and the line end) that stops such
// a run at the first folder another user could plant a name in; empty when
// every folder is root's alone. plan is the run's (made before its lock is
// taken); without one (no configuration record to read) only the main
// directory and the summary's file are worked in. directory_error: the
// main directory could not be told (errno), and so cannot be examined.
std::string CheckTreeForRoot(const BoardPlan* plan, const std::string& summary_path,
                             const std::string& main_directory, int directory_error = 0);

// The line for one folder at fault.
std::string UntrustedFolderText(const FolderTrust& trust, const std::string& examined);

// The examination of one host path (ExamineFolderForRoot, as the check
// makes it).
using FolderExamination = std::function<FolderTrust(const std::string& path)>;

// The walk of CheckTreeForRoot over the plan's paths, each examined through
// examine: a path examined once (and found sound) is not examined again.
std::string CheckPlannedPathsForRoot(const BoardPlan& plan, const std::string& main_directory,
                                     const FolderExamination& examine);

}  // namespace trelk
