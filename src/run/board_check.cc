/*
 * Walks the board as a run's plan lays it out and gathers, as lines of text, whatever it finds
 * amiss. CheckBoard builds one FileSystem and one Checker, reads the configuration, then the plan
 * with diagnose set, and passes the planned files to Checker::Check one by one. The order matters:
 * a missing configuration file, conference table or selection file ends the check early, before
 * the steps that depend on it. Checker keeps the problem list and three sets that hold back
 * repeats: of a path in the same role, of an unmapped drive and of a linked folder.
 */
#include "run/board_check.h"

#include <map>
#include <set>

#include "base/names.h"
#include "base/text_rules.h"
#include "fsys/failure.h"
#include "fsys/file_system.h"
#include "plan/board_plan.h"
#include "plan/records.h"
#include "run/command_line.h"

namespace trelk {

namespace {

enum class Need {
  kExisting,  // an input that must be there
  kParent,    // an output: its directory must be there
};

// Appends its findings to problems in the order it meets them. It holds fs by reference, so the
// FileSystem must outlive it.
class Checker {
 public:
  Checker(const FileSystem& fs) : fs_(fs) {}

  // Checks one planned file; true when it resolves to an existing file.
  bool Check(const PlannedFile& file, Need need, std::string_view role) {
    const std::string& path = file.dos_path;
    if (path.empty()) {
      Report(role, path, "is empty");
      return false;
    }
    // The key joins path and role with a NUL, so that two different pairs cannot run together into
    // one key. A repeat in the same role adds no lines but still answers whether the file exists;
    // the same path in another role is checked again.
    if (!seen_.insert(path + '\0' + std::string(role)).second) return file.exists();
    if (file.failure) {
      Unresolved(*file.failure, path, role);
      return false;
    }
    // Ambiguity does not end the check: the file did resolve, so its existence and kind are still
    // looked at below.
    for (const std::string& component : file.ambiguous) {
      Report(role, path, "matches several entries differing only in case at " + component);
    }
    const bool exists = file.exists();
    if (need == Need::kExisting && !exists) {
      Report(role, path, "does not exist (" + file.host_path + ")");
    }
    if (exists) CheckEntry(file.host_path, role, path);
    // A missing output is normal, as long as there is a directory to create it in. A host path
    // without a slash lies in the current directory, hence ".".
    if (need == Need::kParent && !exists) {
      const std::size_t slash = file.host_path.find_last_of('/');
      const std::string parent = slash == std::string::npos ? "." : file.host_path.substr(0, slash);
      if (!fs_.Stat(parent).is_directory) {
        Report(role, path, "cannot be created: no directory " + parent);
      }
    }
    return exists;
  }

  // A listing's folder and its TRELK folder: a symbolic link there takes
  // the header file (and for the folder, the listing's backup) elsewhere.
  void CheckFolders(const DirectoryPlan& directory, std::string_view role) {
    const PlannedFile listing = directory.listing();
    const PlannedFile header = directory.header();
    if (!listing.resolved() || !header.resolved()) return;  // reported
    const auto parent = [](const std::string& file) {
      const std::size_t slash = file.find_last_of('/');
      return slash == 0 ? std::string("/") : file.substr(0, slash);
    };
    // links_ lasts for the whole check, so a folder shared by several listings, or by a listing
    // and its header, gives one line, naming the first listing that led there.
    for (const std::string& dir : {parent(listing.host_path), parent(header.host_path)}) {
      if (fs_.StatEntry(dir).is_symlink && links_.insert(dir).second) {
        Report(role, listing.dos_path, "has its folder " + dir + " on a symbolic link");
      }
    }
  }

  std::vector<std::string> problems;

 private:
  void Unresolved(const Failure& failure, const std::string& path, std::string_view role) {
    // An unmapped drive letter is one problem, however many paths use it.
    const bool drive_letter = path.size() >= 2 && path[1] == ':';
    if (failure.code() == kDeviceUnavailable && drive_letter) {
      // Upper-casing makes c: and C: one drive: with D: unmapped, the first path on it is named in
      // the line, and a later one on d: adds nothing.
      const char letter = UpperAscii(path.substr(0, 1))[0];
      if (unmapped_.insert(letter).second) {
        problems.push_back("drive " + std::string(1, letter) + ": has no --drive mapping (" +
                           std::string(role) + " " + path + " is on it)");
      }
    } else {
      Report(role, path, failure.message());
    }
  }

  // What stands at an existing path's name: a symbolic link, or no file.
  void CheckEntry(const std::string& host_path, std::string_view role, const std::string& path) {
    const FileInfo entry = fs_.StatEntry(host_path);
    if (!entry.exists) return;
    if (entry.is_symlink) Report(role, path, "is a symbolic link (" + host_path + ")");
    // StatEntry tells of the name itself and Stat of what it leads to, so a link to a FIFO gets
    // both lines.
    const FileInfo target = fs_.Stat(host_path);
    if (target.exists && !target.is_regular && !target.is_directory) {
      Report(role, path,
             "is not a regular file (a FIFO, socket or device): a run does not read it");
    }
  }

  void Report(std::string_view role, const std::string& path, const std::string& what) {
    problems.push_back(std::string(role) + " " + path + " " + what);
  }

  const FileSystem& fs_;
  std::set<std::string> seen_;
  std::set<char> unmapped_;
  std::set<std::string> links_;  // folders reported as symbolic links
};

}  // namespace

std::vector<std::string> CheckBoard(const RunOptions& options, Disk& disk) {
  std::string start_directory;
  // Without a current directory to ask for, "." stands in and the check goes on.
  if (disk.CurrentDirectory(&start_directory) != 0) start_directory = ".";
  const FileSystem fs(disk, options.drives, start_directory);
  Checker check(fs);
  const RunFileNames names = DeriveFileNames(options.tail);

  // A Failure thrown in here becomes one more line after the problems already gathered, so the
  // caller still gets those.
  try {
    if (!check.Check(PlanFile(fs, names.config_file_name, true), Need::kExisting,
                     "configuration file")) {
      return check.problems;
    }
    std::int64_t config_size = 0;
    const Configuration config = ReadConfiguration(fs, names.config_file_name, &config_size);
    if (std::string finding = ShortRecordFinding(names.config_file_name, config_size);
        !finding.empty()) {
      check.problems.push_back(std::move(finding));
    }
    PlanInputs inputs;
    inputs.config_file_name = names.config_file_name;
    inputs.selection_file_name = names.selection_file_name;
    inputs.diagnose = true;
    const BoardPlan plan = ReadBoardPlan(fs, config, std::move(inputs));
    if (config.TitleInclude())
      check.Check(plan.title_include, Need::kExisting, "TITLE include file");
    if (config.MakeBulletin()) check.Check(plan.bulletin, Need::kParent, "bulletin");
    // The || stops at the first missing file: without a conference table the selection file is not
    // looked at.
    if (!check.Check(plan.table, Need::kExisting, "conference table") ||
        !check.Check(plan.selection, Need::kExisting, "selection file")) {
      return check.problems;
    }
    CheckRecordsRead(plan);
    std::map<std::string, std::string> base_names;  // upper-cased base name: its first conference
    for (const ConferencePlan& conference : plan.conferences) {
      // Ends the loop at the first number above plan.selected instead of skipping it, which relies
      // on the conferences standing in ascending order.
      if (conference.number > plan.selected) break;
      if (!conference.passed()) continue;
      const int c = conference.number;
      const ConferenceRecord record = conference.record();
      const std::string who = "conference " + std::to_string(c) + " (" + record.name() + ")";
      // Without its directory list file, nothing more of this conference is checked; the loop goes
      // on with the next one.
      if (!check.Check(conference.dir_list_file(), Need::kExisting, who + " directory list file")) {
        continue;
      }
      if (config.MakeDirList()) {
        check.Check(conference.dir_list_out(), Need::kParent, who + " directory list output");
      }
      if (config.RecentUploads() && !conference.upload_listing().blank()) {
        check.Check(conference.upload_listing(), Need::kExisting, who + " recent uploads listing");
      }
      if (config.PrivateUploads() && !conference.private_listing().blank()) {
        check.Check(conference.private_listing(), Need::kExisting,
                    who + " private uploads listing");
      }
      if (config.MakeAllFiles() && conference.selected == 'Y' && c > 1) {
        const std::string& base = conference.listing_base;
        if (base.empty()) {
          check.problems.push_back(who +
                                   " has no listing base name (its name starts with a blank)");
        } else if (const auto [earlier, first] = base_names.try_emplace(UpperAscii(base), who);
                   !first) {
          check.problems.push_back(earlier->second + " and " + who +
                                   " share the listing base name " + base + ": the later one's " +
                                   base + ".TXT replaces the earlier one's");
        }
      }
      for (const DirectoryPlan& directory : conference.directories) {
        if (directory.kind != DirectoryKind::kListed) continue;
        const std::string what =
            who + " directory " + std::to_string(directory.number) + " listing";
        // The result can be ignored, because CheckFolders itself returns early when the listing or
        // header did not resolve.
        check.Check(directory.listing(), Need::kExisting, what);
        check.CheckFolders(directory, what);
      }
    }
  } catch (const Failure& failure) {
    check.problems.push_back(std::string("cannot read the board: ") + failure.what());
  }
  return check.problems;
}

}  // namespace trelk
