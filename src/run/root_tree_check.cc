#include "run/root_tree_check.h"

#include <cstring>
#include <utility>
#include <vector>

#include "directory/header_placement.h"
#include "fsys/failure.h"
#include "fsys/file_system.h"
#include "fsys/interrupt.h"
#include "plan/board_plan.h"
#include "plan/planned_paths.h"
#include "run/command_line.h"

namespace trelk {

namespace {

// The paths of the board, as far as the board can be read: without its
// configuration record the run stops at once, and only the main directory
// and the summary are worked in.
std::vector<std::string> PathsOfRun(const RunOptions& options, Disk& disk,
                                    const std::string& main_directory) {
  FileSystem fs(disk, options.drives, main_directory);
  const RunFileNames names = DeriveFileNames(options.tail);
  PlanInputs inputs;
  inputs.config_file_name = names.config_file_name;
  inputs.selection_file_name = names.selection_file_name;
  inputs.new_files_list = options.new_files_days > 0;
  inputs.summary_host_path = options.summary_path;
  try {
    if (ProbeFile(fs, names.config_file_name) == FileProbe::kWithContent) {
      const Configuration config = ReadConfiguration(fs, names.config_file_name);
      const BoardPlan plan = ReadBoardPlan(fs, config, std::move(inputs));
      // A signal stops the run as it begins, before it touches anything.
      if (InterruptSignal() != 0) return {};
      return PlannedPaths(plan, main_directory);
    }
  } catch (const Failure&) {
    // The run meets the same failure where it reads the configuration.
  }
  BoardPlan plan;
  if (!options.summary_path.empty()) {
    plan.summary.dos_path = plan.summary.host_path = options.summary_path;
  }
  return PlannedPaths(plan, main_directory);
}

}  // namespace

std::string UntrustedFolderText(const FolderTrust& trust, const std::string& examined) {
  std::string where = trust.folder;
  if (trust.above && trust.folder != examined) where += " (on the way to " + examined + ")";
  const std::string user = trust.owner + " (uid " + std::to_string(trust.uid) + ")";
  std::string why;
  std::string advice = "run with --user and the board's user";
  switch (trust.fault) {
    case FolderTrust::Fault::kNone:
      return {};
    case FolderTrust::Fault::kOwnedByOther:
      why = where + (trust.by_link ? " is a link owned by " : " is owned by ") + user +
            ": a run as root would write where " + trust.owner + " can plant links";
      // An owner without an entry has no name for --user.
      if (trust.owner.front() != '#') advice = "run with --user " + trust.owner;
      break;
    case FolderTrust::Fault::kGroupWritable:
      why = where + " is owned by " + user + " and writable by its group " + trust.group +
            " (gid " + std::to_string(trust.gid) +
            "): a run as root would write where the group's users can plant links";
      break;
    case FolderTrust::Fault::kOthersWritable:
      why = where + " is owned by " + user + " and writable by every user" +
            (trust.sticky ? " (sticky: any user can still make a name in it)" : "") +
            ": a run as root would write where any user can plant links";
      break;
    case FolderTrust::Fault::kNotExamined:
      why = where + " cannot be examined (" + std::strerror(trust.err) +
            "): a run as root would write where it cannot tell who can plant links";
      break;
  }
  return why + "; " + advice + ", or --user root to work as root anyway; nothing was touched";
}

std::string CheckTreeForRoot(const RunOptions& options, Disk& disk) {
  std::string main_directory;
  if (const int err = disk.CurrentDirectory(&main_directory); err != 0) {
    FolderTrust trust;
    trust.fault = FolderTrust::Fault::kNotExamined;
    trust.folder = ".";
    trust.err = err;
    return UntrustedFolderText(trust, ".");
  }
  FolderTrustCache cache;
  for (const std::string& path : PathsOfRun(options, disk, main_directory)) {
    // A signal stops the run as it begins, before it touches anything.
    if (InterruptSignal() != 0) return {};
    if (const FolderTrust trust = ExamineFolderForRoot(path, &cache); !trust.trusted()) {
      return UntrustedFolderText(trust, path);
    }
  }
  return {};
}

}  // namespace trelk
