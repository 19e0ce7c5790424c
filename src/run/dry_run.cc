/*
 * Runs the whole board run against a ScratchDisk laid over the real disk, then turns the names
 * that run touched into a list of planned changes. RunBoard has to finish first, because the list
 * comes from what the scratch disk recorded. Each difference becomes one PlannedChange, with its
 * path put in DOS form through the drive map. A second pass folds backups into the entry of the
 * file they belong to. The summary is held back until then, so that it can carry the finished
 * list, and is the one file written here through the real disk.
 */
#include "run/dry_run.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/config.h"
#include "fsys/dos_text.h"
#include "fsys/failure.h"
#include "fsys/file_system.h"
#include "fsys/host_path.h"
#include "fsys/raw_file.h"
#include "fsys/scratch_disk.h"
#include "run/command_line.h"

namespace trelk {

namespace {

// Host paths shown as the board names them: on a mapped drive "C:\BBS\X",
// else as they are.
class DosNames {
 public:
  // A mapped drive whose root gives a Failure is left out, so paths under it are later shown as
  // host paths.
  DosNames(Disk& disk, const DriveMap& drives) {
    std::string start;
    if (disk.CurrentDirectory(&start) != 0) start = ".";
    const FileSystem fs(disk, drives, start);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      if (drives.Find(letter) == nullptr) continue;
      try {
        std::string root = fs.HostPath(std::string(1, letter) + ":\\");
        while (root.size() > 1 && root.back() == '/') root.pop_back();
        roots_.emplace_back(std::move(root), letter);
      } catch (const Failure&) {
      }
    }
  }

  // The longest matching root wins: with C: at /bbs and D: at /bbs/files, /bbs/files/x/a.txt gives
  // D:\x\a.txt. The slash test keeps /bbsold/a from counting as under /bbs. When two letters share
  // a root, the earlier letter is used.
  std::string Of(const std::string& host_path) const {
    const std::pair<std::string, char>* best = nullptr;
    for (const auto& root : roots_) {
      const std::string& r = root.first;
      const bool under = host_path.size() > r.size() && host_path.compare(0, r.size(), r) == 0 &&
                         (r == "/" || host_path[r.size()] == '/');
      if (under && (best == nullptr || r.size() > best->first.size())) best = &root;
    }
    if (best == nullptr) return host_path;
    std::string rest = host_path.substr(best->first == "/" ? 1 : best->first.size() + 1);
    std::replace(rest.begin(), rest.end(), '/', '\\');
    return std::string(1, best->second) + ":\\" + rest;
  }

 private:
  std::vector<std::pair<std::string, char>> roots_;
};

// Reads the setting from the configuration on the disk given; one that cannot be read counts as
// backups kept.
bool BackupsKept(Disk& disk, const RunOptions& options) {
  std::string start;
  if (disk.CurrentDirectory(&start) != 0) start = ".";
  try {
    const FileSystem fs(disk, options.drives, start);
    return ReadConfiguration(fs, DeriveFileNames(options.tail).config_file_name).KeepBackups();
  } catch (const Failure&) {
    return true;
  }
}

}  // namespace

DryRunOutcome DryRunBoard(const RunOptions& options, Disk& disk, Clock& clock, ScreenOutput& output,
                          const std::string& scratch_folder, std::string* notice) {
  ScratchDisk scratch(disk, scratch_folder);
  DryRunOutcome outcome;
  outcome.status = RunBoard(options, scratch, clock, output, notice);

  const DosNames dos(disk, options.drives);
  const bool backups_kept = BackupsKept(disk, options);
  std::optional<std::string> summary_text;
  for (const ScratchDisk::Touched& touched : scratch.TouchedNames()) {
    if (touched.is_directory) continue;
    // The summary is not a board change, so it never enters the list. Its text is picked up from
    // the scratch copy for the end.
    if (!options.summary_path.empty() && touched.host_path == options.summary_path) {
      if (touched.final_file) {
        try {
          summary_text = ReadWholeFile(disk, *touched.final_file);
        } catch (const Failure&) {
        }
      }
      continue;
    }
    const ScratchDisk::Difference d = scratch.Compare(touched);
    PlannedChange change;
    switch (d.change) {
      case ScratchDisk::Change::kNone:
        // Continues the loop over names, not just the switch: a file touched but left equal gets
        // no entry.
        continue;
      case ScratchDisk::Change::kCreate:
        change.verb = "create";
        break;
      case ScratchDisk::Change::kDelete:
        change.verb = "delete";
        break;
      case ScratchDisk::Change::kIncludeAdded:
        change.verb = "rewrite";
        break;
      case ScratchDisk::Change::kDatesOnly:
        change.verb = "dates";
        break;
      case ScratchDisk::Change::kReplace:
        change.verb = "replace";
        break;
    }
    change.host_path = touched.host_path;
    change.dos_path = dos.Of(touched.host_path);
    change.heading_dropped = d.heading_dropped;
    change.old_size = d.old_size;
    change.new_size = d.new_size;
    change.backups_kept = backups_kept;
    outcome.changes.push_back(std::move(change));
  }

  // A rewritten or replaced listing's backup (its name and ".BAK", in any case, beside
  // it) is told on the listing's line.
  std::vector<PlannedChange> folded;
  std::vector<bool> taken(outcome.changes.size(), false);
  for (std::size_t i = 0; i < outcome.changes.size(); ++i) {
    PlannedChange& c = outcome.changes[i];
    if (c.verb != "rewrite" && c.verb != "replace") continue;
    const std::string backup = UpperAscii(c.host_path + ".BAK");
    for (std::size_t j = 0; j < outcome.changes.size(); ++j) {
      const PlannedChange& b = outcome.changes[j];
      if (j == i || taken[j] || (b.verb != "create" && b.verb != "replace")) continue;
      // The folder must match exactly, the name in any case: /b/Files.lst takes /b/FILES.BAK only
      // if its name is FILES.LST.BAK, since ".BAK" is added to the full name.
      if (HostParentOf(b.host_path) == HostParentOf(c.host_path) &&
          UpperAscii(b.host_path) == backup) {
        c.backup = HostNameOf(b.host_path);
        // A backup is claimed by one listing only, and loses its own line below.
        taken[j] = true;
        break;
      }
    }
  }
  // Entries are moved out only now, because the matching above compares the paths of all of them.
  for (std::size_t i = 0; i < outcome.changes.size(); ++i) {
    if (!taken[i]) folded.push_back(std::move(outcome.changes[i]));
  }
  outcome.changes = std::move(folded);

  // Without a summary text nothing is written. A Failure here goes to the caller, which then gets
  // no outcome.
  if (summary_text) {
    ReplaceWholeFile(disk, options.summary_path, WithChanges(*summary_text, outcome.changes),
                     WholeFileReplacement::AtALink::kReplace);
  }
  return outcome;
}

}  // namespace trelk
