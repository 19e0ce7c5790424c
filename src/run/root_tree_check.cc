#include "run/root_tree_check.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>

#include "fsys/interrupt.h"
#include "plan/planned_paths.h"

namespace trelk {

namespace {

// The folders read on the way, for the paths after: a board's paths share
// most of their way, and walk in the board's order. Let go of past this many,
// so that the examination stays small on any board.
constexpr std::size_t kFoldersKept = 4096;

// The paths examined and found sound, for the paths after: a conference's
// TRELK folder and the files of a listing named by several conferences come
// again and again. Two generations of a bounded size, so that the last paths
// examined are always held and the examination stays small on any board.
class ExaminedPaths {
 public:
  bool Holds(const std::string& path) const {
    return recent_.count(path) > 0 || older_.count(path) > 0;
  }
  void Add(const std::string& path) {
    if (recent_.size() >= kPathsKept) {
      older_ = std::move(recent_);
      recent_.clear();
    }
    recent_.insert(path);
  }

 private:
  static constexpr std::size_t kPathsKept = 4096;
  std::unordered_set<std::string> recent_, older_;
};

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

std::string CheckTreeForRoot(const BoardPlan* plan, const std::string& summary_path,
                             const std::string& main_directory, int directory_error) {
  if (directory_error != 0) {
    FolderTrust trust;
    trust.fault = FolderTrust::Fault::kNotExamined;
    trust.folder = ".";
    trust.err = directory_error;
    return UntrustedFolderText(trust, ".");
  }
  BoardPlan none;
  if (plan == nullptr && !summary_path.empty()) {
    none.summary.dos_path = none.summary.host_path = summary_path;
  }
  FolderTrustCache cache;
  return CheckPlannedPathsForRoot(plan != nullptr ? *plan : none, main_directory,
                                  [&](const std::string& path) {
                                    if (cache.folders.size() > kFoldersKept) cache.folders.clear();
                                    return ExamineFolderForRoot(path, &cache);
                                  });
}

std::string CheckPlannedPathsForRoot(const BoardPlan& plan, const std::string& main_directory,
                                     const FolderExamination& examine) {
  ExaminedPaths examined;
  std::string problem;
  VisitPlannedPaths(plan, main_directory, [&](const std::string& path) {
    // A signal stops the run as it begins, before it touches anything.
    if (InterruptSignal() != 0) return false;
    if (examined.Holds(path)) return true;
    if (const FolderTrust trust = examine(path); !trust.trusted()) {
      problem = UntrustedFolderText(trust, path);
      return false;
    }
    examined.Add(path);
    return true;
  });
  return problem;
}

}  // namespace trelk
