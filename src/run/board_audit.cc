#include "run/board_audit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "base/names.h"
#include "base/text_rules.h"
#include "conference/conference_pass.h"
#include "directory/header_placement.h"
#include "directory/listing_copy.h"
#include "fsys/failure.h"
#include "fsys/file_system.h"
#include "fsys/folder_files.h"
#include "fsys/helpers.h"
#include "fsys/host_path.h"
#include "fsys/raw_file.h"
#include "fsys/record_file.h"
#include "fsys/text_reader.h"
#include "plan/board_plan.h"
#include "plan/records.h"
#include "report/listing_audit.h"
#include "run/abort_report.h"
#include "run/command_line.h"

namespace trelk {

namespace {

// The largest --files-in file read: a line a listing.
constexpr std::int64_t kMaxFilesInSize = 16 * 1024 * 1024;

struct Planned {
  AuditDirectory entry;
  std::string listing_host;            // empty when the listing cannot be resolved
  std::optional<PlannedFile> listing;  // as the plan looked it up
};

std::optional<std::string> HostOf(const FileSystem& fs, std::string_view dos_path) {
  if (Trim(dos_path).empty()) return std::nullopt;
  try {
    return fs.FindHostPath(TrimRight(dos_path));
  } catch (const Failure&) {
    return std::nullopt;
  }
}

// The directories the run would count, in its order, from the run's plan of
// the board; a listing named again (the same file in a later conference) is
// audited once, where it comes first.
std::vector<Planned> PlanAudit(
    const FileSystem& fs, const BoardPlan& plan,
    std::unordered_map<std::string, std::unordered_set<std::string>>& board_files) {
  const Configuration& config = plan.config;
  // The board's own files, by folder: never files "not listed".
  const auto own_host = [&](const std::string& host) {
    board_files[HostParentOf(host)].insert(UpperAscii(HostNameOf(host)));
  };
  const auto own = [&](const PlannedFile& file) {
    if (file.resolved()) own_host(file.host_path);
  };
  if (const std::optional<std::string> lock = HostOf(fs, names::kLockFile)) own_host(*lock);
  for (const PlannedFile* file :
       {&plan.config_file, &plan.selection, &plan.table, &plan.master_head, &plan.master_index,
        &plan.master_body, &plan.master_tail, &plan.master_listing, &plan.new_files_head,
        &plan.new_files_tail, &plan.new_files}) {
    own(*file);
  }
  if (config.MakeBulletin()) own(plan.bulletin);

  std::vector<Planned> planned;
  std::unordered_set<std::string> seen;
  for (const ConferencePlan& conference : plan.conferences) {
    if (conference.number > plan.selected) break;
    if (!conference.passed()) continue;
    const PlannedFile list = conference.dir_list_file();
    if (list.failure && list.failure->code() == kDeviceUnavailable) throw *list.failure;
    if (!conference.dir_list_present) continue;
    own(list);
    if (config.MakeDirList()) own(conference.dir_list_out());
    for (const PlannedFile& file : conference.own()) own(file);
    AuditDirectory common;
    common.conference_number = conference.number;
    common.conference_name = conference.name;
    conference.ForEachDirectory([&](const DirectoryPlan& directory) {
      const bool listed = directory.kind == DirectoryKind::kListed;
      PlannedFile listing = directory.listing();
      if (!listed && listing.blank()) return;
      AuditDirectory entry = common;
      entry.number = directory.number;
      entry.description = listed
                              ? std::string(TrimRight(directory.description_field()))
                              : conference.name + (directory.kind == DirectoryKind::kRecentUploads
                                                       ? " Recent Uploads"
                                                       : " Private Uploads");
      entry.listing = std::string(TrimRight(directory.listing_field()));
      own(listing);
      own(directory.backup());
      if (!listed) own(directory.header());
      std::string listing_host = listing.resolved() ? listing.host_path : "";
      Planned p{std::move(entry), std::move(listing_host), std::move(listing)};
      if (!p.listing_host.empty() && !seen.insert(p.listing_host).second) return;
      planned.push_back(std::move(p));
    });
  }
  return planned;
}

// The --files-in file: listing host path -> its folders' host paths.
std::unordered_map<std::string, std::vector<std::string>> ReadFilesIn(
    const FileSystem& fs, Disk& disk, const std::string& path, const std::vector<Planned>& planned,
    std::string* error) {
  std::unordered_map<std::string, std::vector<std::string>> folders;
  std::unordered_set<std::string> listings;
  for (const Planned& p : planned) {
    if (!p.listing_host.empty()) listings.insert(p.listing_host);
  }
  std::string text;
  try {
    text = ReadWholeFile(disk, path, kMaxFilesInSize);
  } catch (const Failure& failure) {
    *error = path + ": " + FailureReason(failure);
    return {};
  }
  std::size_t at = 0;
  for (int number = 1; at < text.size(); ++number) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line = std::string_view(text).substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trim(line);
    if (line.empty() || line.front() == '#') continue;
    const auto bad = [&](const std::string& why) {
      *error = path + " line " + std::to_string(number) + ": " + why;
    };
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      bad("expected LISTING = FOLDER[;FOLDER...]");
      return {};
    }
    const std::string_view listing = Trim(line.substr(0, equals));
    if (listing.empty()) {
      bad("no listing before '='");
      return {};
    }
    // A listing of a conference that this selection passes over is no
    // mistake (one file may serve several configurations); one that is
    // not there at all is.
    const std::optional<std::string> host = HostOf(fs, listing);
    if (!host || !fs.Stat(*host).is_regular) {
      bad("the listing " + std::string(listing) + " does not exist");
      return {};
    }
    std::vector<std::string> unused;
    std::vector<std::string>& list = listings.count(*host) != 0 ? folders[*host] : unused;
    std::string_view rest = line.substr(equals + 1);
    while (true) {
      const std::size_t semicolon = rest.find(';');
      const std::string_view folder = Trim(rest.substr(0, semicolon));
      if (folder.empty()) {
        bad("an empty folder for " + std::string(listing));
        return {};
      }
      const std::optional<std::string> folder_host = HostOf(fs, folder);
      if (!folder_host || !fs.Stat(*folder_host).is_directory) {
        bad("the folder " + std::string(folder) + " does not exist");
        return {};
      }
      list.push_back(*folder_host);
      if (semicolon == std::string_view::npos) break;
      rest = rest.substr(semicolon + 1);
    }
  }
  return folders;
}

}  // namespace

BoardAudit AuditBoard(const RunOptions& options, Disk& disk, const std::string& files_in) {
  std::string start_directory;
  if (disk.CurrentDirectory(&start_directory) != 0) start_directory = ".";
  const FileSystem fs(disk, options.drives, start_directory);
  const RunFileNames names = DeriveFileNames(options.tail);
  const Configuration config = ReadConfiguration(fs, names.config_file_name);

  PlanInputs inputs;
  inputs.config_file_name = names.config_file_name;
  inputs.selection_file_name = names.selection_file_name;
  inputs.new_files_list = true;  // its files are the board's own too
  const BoardPlan plan = ReadBoardPlan(fs, config, std::move(inputs));
  if (!plan.tables_present) {
    // The failure the record files' own opening gives.
    RecordFile table(fs, names::kConferenceTable, kConferenceRecordSize, false);
    RecordFile selection(fs, names.selection_file_name, 1, false);
  }
  CheckRecordsRead(plan);

  BoardAudit audit;
  std::unordered_map<std::string, std::unordered_set<std::string>> board_files;
  std::vector<Planned> planned = PlanAudit(fs, plan, board_files);
  std::unordered_map<std::string, std::vector<std::string>> named;
  if (!files_in.empty()) {
    named = ReadFilesIn(fs, disk, files_in, planned, &audit.files_in_error);
    if (!audit.files_in_error.empty()) return audit;
  }

  // Each folder is read once, and let go after the last directory that uses it.
  // The folders, in the order the directories first need them, are read
  // a few ahead of the listings.
  std::unordered_map<std::string, int> uses;
  std::vector<std::string> reading_order;
  for (Planned& p : planned) {
    if (p.listing_host.empty()) continue;
    const auto it = named.find(p.listing_host);
    p.entry.folders =
        it != named.end() ? it->second : std::vector<std::string>{HostParentOf(p.listing_host)};
    for (const std::string& folder : p.entry.folders) {
      if (uses[folder]++ == 0) reading_order.push_back(folder);
    }
  }
  FolderFilesAhead ahead(disk, std::move(reading_order));
  // A folder's files are listed when any listing it holds files of names
  // them; those none names are reported once, under the last directory
  // whose files are looked for there, and only for a folder that holds
  // listed files (or that the operator named): a folder of listings alone
  // holds no files to list.
  std::unordered_set<std::string> named_folders;
  for (const auto& [listing, folders] : named) named_folders.insert(folders.begin(), folders.end());
  // (A map's elements stay where they are while others come and go.)
  std::unordered_map<std::string, FolderAudit> open_folders;
  const std::unordered_set<std::string> none;

  // Every file listed online, 32 bytes each (its name kept to 12 bytes, a
  // DOS name's length): sorted at the end, those of one name (in any case)
  // and size in several directories are found side by side.
  struct Listed {
    std::uint64_t key;  // a hash of the upper-cased name, and the size
    std::int64_t size;
    std::uint32_t directory;
    char name[12];  // as that directory lists it, filled with NULs
  };
  static_assert(sizeof(Listed) == 32);
  std::deque<Listed> listed_online;  // grows without moving what it holds

  for (std::size_t i = 0; i < planned.size(); ++i) {
    Planned& p = planned[i];
    AuditDirectory& entry = p.entry;
    std::vector<FolderAudit*> folders;
    for (const std::string& folder : entry.folders) {
      auto open = open_folders.find(folder);
      if (open == open_folders.end()) {
        std::vector<FolderFile> files = ahead.Next();
        const auto own = board_files.find(folder);
        open = open_folders
                   .try_emplace(folder, std::move(files),
                                own != board_files.end() ? own->second : none)
                   .first;
      }
      folders.push_back(&open->second);
    }
    std::unique_ptr<TextReader> listing;
    if (!p.listing_host.empty())
      listing = ProbeListing(fs, entry.listing, nullptr, p.listing ? &*p.listing : nullptr);
    if (!listing) {
      entry.listing_missing = true;
    } else {
      ListingAudit compare(folders, named.count(p.listing_host) != 0);
      std::string line;
      while (!listing->AtTextEnd()) {
        listing->ReadTextLine(line);
        compare.Line(line);
        const ListedFile* file = compare.last_file();
        if (file == nullptr || file->status != FileStatus::kOnline) continue;
        Listed seen{};
        seen.key = std::hash<std::string>{}(UpperAscii(file->name)) * 0x9E3779B97F4A7C15ull ^
                   static_cast<std::uint64_t>(file->size);
        seen.size = file->size;
        seen.directory = static_cast<std::uint32_t>(i);
        file->name.copy(seen.name, sizeof seen.name);
        listed_online.push_back(seen);
      }
      compare.Finish(entry);
    }
    for (const std::string& folder : entry.folders) {
      if (--uses[folder] > 0) continue;
      const auto it = open_folders.find(folder);
      if (it->second.holds_listed_files() || named_folders.count(folder) != 0) {
        for (std::string& name : it->second.NotListed())
          entry.not_listed.push_back(std::move(name));
      }
      open_folders.erase(it);
    }
  }

  std::sort(listed_online.begin(), listed_online.end(), [](const Listed& x, const Listed& y) {
    return x.key != y.key ? x.key < y.key : x.directory < y.directory;
  });
  const auto name_of = [](const Listed& l) {
    return std::string(l.name, strnlen(l.name, sizeof l.name));
  };
  for (std::size_t run = 0; run < listed_online.size();) {
    std::size_t end = run + 1;
    while (end < listed_online.size() && listed_online[end].key == listed_online[run].key) ++end;
    // The first directory that lists it, paired with each other one.
    const Listed& first = listed_online[run];
    std::uint32_t last_paired = first.directory;
    for (std::size_t k = run + 1; k < end; ++k) {
      const Listed& later = listed_online[k];
      if (later.directory == last_paired || later.size != first.size ||
          UpperAscii(name_of(later)) != UpperAscii(name_of(first))) {
        continue;
      }
      last_paired = later.directory;
      const AuditDirectory& a = planned[first.directory].entry;
      const AuditDirectory& b = planned[later.directory].entry;
      planned[first.directory].entry.listed_elsewhere.push_back(
          AuditDuplicate{name_of(first), first.size, b.conference_number, b.number, b.listing});
      planned[later.directory].entry.listed_elsewhere.push_back(
          AuditDuplicate{name_of(later), later.size, a.conference_number, a.number, a.listing});
    }
    run = end;
  }
  for (Planned& p : planned) {
    std::sort(p.entry.listed_elsewhere.begin(), p.entry.listed_elsewhere.end(),
              [](const AuditDuplicate& x, const AuditDuplicate& y) {
                return std::tie(x.name, x.conference_number, x.directory_number) <
                       std::tie(y.name, y.conference_number, y.directory_number);
              });
    audit.directories.push_back(std::move(p.entry));
  }
  return audit;
}

}  // namespace trelk
