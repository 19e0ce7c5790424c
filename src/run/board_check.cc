#include "run/board_check.h"

#include <map>
#include <set>

#include "base/names.h"
#include "base/text_rules.h"
#include "conference/conference_pass.h"
#include "conference/records.h"
#include "directory/header_placement.h"
#include "fsys/failure.h"
#include "fsys/file_system.h"
#include "fsys/record_file.h"
#include "run/command_line.h"

namespace trelk {

namespace {

enum class Need {
  kExisting,  // an input that must be there
  kParent,    // an output: its directory must be there
};

class Checker {
 public:
  Checker(const FileSystem& fs) : fs_(fs) {}

  // Checks one path; true when it resolves to an existing file.
  bool Check(std::string_view dos_path, Need need, std::string_view role) {
    const std::string path(TrimRight(dos_path));
    if (path.empty()) {
      Report(role, path, "is empty");
      return false;
    }
    if (!seen_.insert(path + '\0' + std::string(role)).second) return Exists(path);
    PathDiagnosis found;
    try {
      found = fs_.Diagnose(path);
    } catch (const Failure& failure) {
      // An unmapped drive letter is one problem, however many paths use it.
      const bool drive_letter = path.size() >= 2 && path[1] == ':';
      if (failure.code() == kDeviceUnavailable && drive_letter) {
        const char letter = UpperAscii(path.substr(0, 1))[0];
        if (unmapped_.insert(letter).second) {
          problems.push_back("drive " + std::string(1, letter) + ": has no --drive mapping (" +
                             std::string(role) + " " + path + " is on it)");
        }
      } else {
        Report(role, path, failure.message());
      }
      return false;
    }
    for (const std::string& component : found.ambiguous) {
      Report(role, path, "matches several entries differing only in case at " + component);
    }
    if (need == Need::kExisting && !found.exists) {
      Report(role, path, "does not exist (" + found.host_path + ")");
    }
    if (found.exists) CheckEntry(found.host_path, role, path);
    if (need == Need::kParent && !found.exists) {
      const std::size_t slash = found.host_path.find_last_of('/');
      const std::string parent =
          slash == std::string::npos ? "." : found.host_path.substr(0, slash);
      if (!fs_.Stat(parent).is_directory) {
        Report(role, path, "cannot be created: no directory " + parent);
      }
    }
    return found.exists;
  }

  // A listing's folder and its TRELK folder: a symbolic link there takes
  // the header file (and for the folder, the listing's backup) elsewhere.
  void CheckFolders(std::string_view listing_path, std::string_view role) {
    const std::string path(TrimRight(listing_path));
    std::string host;
    std::string header;
    try {
      host = fs_.HostPath(path);
      header = fs_.HostPath(HeaderFilePath(path));
    } catch (const Failure&) {
      return;  // reported by Check
    }
    const auto parent = [](const std::string& file) {
      const std::size_t slash = file.find_last_of('/');
      return slash == 0 ? std::string("/") : file.substr(0, slash);
    };
    for (const std::string& dir : {parent(host), parent(header)}) {
      if (fs_.StatEntry(dir).is_symlink && links_.insert(dir).second) {
        Report(role, path, "has its folder " + dir + " on a symbolic link");
      }
    }
  }

  std::vector<std::string> problems;

 private:
  // What stands at an existing path's name: a symbolic link, or no file.
  void CheckEntry(const std::string& host_path, std::string_view role, const std::string& path) {
    const FileInfo entry = fs_.StatEntry(host_path);
    if (!entry.exists) return;
    if (entry.is_symlink) Report(role, path, "is a symbolic link (" + host_path + ")");
    const FileInfo target = fs_.Stat(host_path);
    if (target.exists && !target.is_regular && !target.is_directory) {
      Report(role, path,
             "is not a regular file (a FIFO, socket or device): a run does not read it");
    }
  }

  bool Exists(const std::string& path) {
    try {
      return fs_.Diagnose(path).exists;
    } catch (const Failure&) {
      return false;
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
  if (disk.CurrentDirectory(&start_directory) != 0) start_directory = ".";
  const FileSystem fs(disk, options.drives, start_directory);
  Checker check(fs);
  const RunFileNames names = DeriveFileNames(options.tail);

  try {
    if (!check.Check(names.config_file_name, Need::kExisting, "configuration file")) {
      return check.problems;
    }
    std::int64_t config_size = 0;
    const Configuration config = ReadConfiguration(fs, names.config_file_name, &config_size);
    if (std::string finding = ShortRecordFinding(names.config_file_name, config_size);
        !finding.empty()) {
      check.problems.push_back(std::move(finding));
    }
    const std::string display(TrimRight(config.display_path));
    if (config.TitleInclude())
      check.Check(display + names::kTitleInclude, Need::kExisting, "TITLE include file");
    if (config.MakeBulletin()) check.Check(config.bulletin_path, Need::kParent, "bulletin");
    if (!check.Check(names::kConferenceTable, Need::kExisting, "conference table") ||
        !check.Check(names.selection_file_name, Need::kExisting, "selection file")) {
      return check.problems;
    }
    RecordFile table(fs, names::kConferenceTable, kConferenceRecordSize, false);
    RecordFile selection(fs, names.selection_file_name, 1, false);
    std::map<std::string, std::string> base_names;  // upper-cased base name: its first conference
    for (std::int64_t c = 1; c <= selection.FileLength(); ++c) {
      const char flag = ReadConferenceFlag(selection, c);
      if (flag != 'X' && flag != 'Y') continue;
      const ConferenceRecord record = ReadConferenceRecord(table, c);
      const std::string who = "conference " + std::to_string(c) + " (" + record.name() + ")";
      if (!check.Check(record.dir_list_file_path(), Need::kExisting,
                       who + " directory list file")) {
        continue;
      }
      if (config.MakeDirList()) {
        check.Check(record.dir_list_out_path(), Need::kParent, who + " directory list output");
      }
      if (config.RecentUploads() && !Trim(record.upload_listing_path()).empty()) {
        check.Check(record.upload_listing_path(), Need::kExisting, who + " recent uploads listing");
      }
      if (config.PrivateUploads() && !Trim(record.private_listing_path()).empty()) {
        check.Check(record.private_listing_path(), Need::kExisting,
                    who + " private uploads listing");
      }
      if (config.MakeAllFiles() && flag == 'Y' && c > 1) {
        const std::string base = ListingBaseName(record.name_field());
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
      RecordFile dirs(fs, record.dir_list_file_path(), kDirListRecordSize, false);
      for (std::int64_t d = 1; d <= DirectoryCount(dirs); ++d) {
        const DirListRecord entry = ReadDirListRecord(dirs, d);
        const std::string what = who + " directory " + std::to_string(d) + " listing";
        check.Check(entry.listing_path(), Need::kExisting, what);
        check.CheckFolders(entry.listing_path(), what);
      }
    }
  } catch (const Failure& failure) {
    check.problems.push_back(std::string("cannot read the board: ") + failure.what());
  }
  return check.problems;
}

}  // namespace trelk
