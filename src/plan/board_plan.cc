#include "plan/board_plan.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "base/include_paths.h"
#include "base/names.h"
#include "base/text_rules.h"
#include "fsys/dos_text.h"
#include "fsys/helpers.h"
#include "fsys/record_file.h"
#include "plan/listing_paths.h"

namespace trelk {

namespace {

// Whether a planned file opens for reading, as FileExists tells it.
bool Opens(const FileSystem& fs, const PlannedFile& file) {
  if (!file.resolved() || file.missing) return false;
  FileInfo info;
  return FileExistsAt(fs, file.host_path, &info) == Presence::kPresent;
}

// The record file at a planned path, opened for reading.
RecordFile OpenRecords(const FileSystem& fs, const PlannedFile& file, std::size_t record_size) {
  return RecordFile(fs, file.dos_path, file.host_path, record_size, false);
}

class Planner {
 public:
  Planner(const FileSystem& fs, BoardPlan& plan) : fs_(fs), plan_(plan) {}

  PlannedFile Plan(std::string_view dos_path) const {
    return PlanFile(fs_, dos_path, plan_.inputs.diagnose);
  }

  // Notes where a listed directory's files are, for a later record naming
  // the same listing: its listing, folder, HeaderFile and backup are looked
  // up once, however many records name it. The earlier lookups stay where
  // they are, in the plan's directories (one entry a listing).
  void Share(const DirectoryPlan& directory) {
    if (directory.kind != DirectoryKind::kListed || directory.listing.blank()) return;
    shared_.try_emplace(directory.listing.dos_path, &directory);
  }

  // The selection file's flags and the table's records, as far as they read.
  void ReadTables(std::string* flags, std::vector<ConferenceRecord>* records) {
    plan_.tables_present = Opens(fs_, plan_.table) && Opens(fs_, plan_.selection);
    if (!plan_.tables_present) return;
    try {
      RecordFile selection = OpenRecords(fs_, plan_.selection, 1);
      plan_.selected = selection.FileLength();
      for (std::int64_t c = 1; c <= plan_.selected; ++c) *flags += ReadConferenceFlag(selection, c);
      selection.Close();
      RecordFile table = OpenRecords(fs_, plan_.table, kConferenceRecordSize);
      plan_.table_records =
          (table.FileLength() + static_cast<std::int64_t>(kConferenceRecordSize) - 1) /
          static_cast<std::int64_t>(kConferenceRecordSize);
      for (std::int64_t c = 1; c <= plan_.table_records; ++c) {
        records->push_back(ReadConferenceRecord(table, c));
      }
      table.Close();
    } catch (const Failure& failure) {
      plan_.tables_failure = failure;
      plan_.tables_present = false;
      flags->clear();
      records->clear();
      plan_.selected = plan_.table_records = 0;
    }
  }

  ConferencePlan Conference(int c, char selected, ConferenceRecord record) {
    const Configuration& config = plan_.config;
    ConferencePlan conference;
    conference.number = c;
    conference.selected = selected;
    if (selected == 'X' || selected == 'Y') {
      conference.flag = config.MakeAllFiles() && c == 1 ? 'X' : selected;
    }
    conference.record = std::move(record);
    const ConferenceRecord& r = conference.record;
    conference.name = r.name();
    conference.listing_base = ListingBaseName(r.name_field());
    if (plan_.inputs.records_only) {
      conference.dir_list_file = Plan(r.dir_list_file_path());
      conference.dir_list_present = Opens(fs_, conference.dir_list_file);
      if (conference.dir_list_present && conference.passed()) ReadDirectories(conference, false);
      return conference;
    }
    conference.dir_list_file = Plan(r.dir_list_file_path());
    conference.dir_list_present = Opens(fs_, conference.dir_list_file);
    const PlannedFile& list = conference.dir_list_file;
    if (!conference.dir_list_present && list.exists() && !list.info.is_regular &&
        !list.info.is_directory) {
      conference.not_a_file = std::make_shared<const Failure>(
          kPathFileAccessError, "open for reading", std::string(TrimRight(r.dir_list_file_path())),
          list.host_path, kNotRegularFile);
    }
    conference.dir_list_out = Plan(r.dir_list_out_path());
    conference.upload_listing = Plan(r.upload_listing_path());
    conference.private_listing = Plan(r.private_listing_path());
    if (!conference.dir_list_present) return conference;

    const bool passed = conference.passed();
    if (passed && config.MakeAllFiles() && conference.flag == 'Y') {
      const auto earlier = std::find_if(bases_.begin(), bases_.end(), [&](const std::string& base) {
        return SameIgnoringAsciiCase(base, conference.listing_base);
      });
      if (earlier != bases_.end()) {
        conference.listing_base = *earlier;
      } else {
        bases_.push_back(conference.listing_base);
      }
    }
    if (passed && config.MakeAllFiles() && conference.flag == 'Y' && c > 1 &&
        !conference.listing_base.empty()) {
      const std::string& base = conference.listing_base;
      for (const char* part : {"", names::kOwnIndexExtension, names::kOwnListingExtension,
                               names::kOwnHeadExtension, names::kOwnTailExtension}) {
        conference.own.push_back(Plan(base + part));
      }
    }
    ReadDirectories(conference, passed);
    if (!passed) return conference;
    if (config.RecentUploads()) {
      Share(conference.directories.emplace_back(
          Directory(conference, DirectoryKind::kRecentUploads, kRecentUploadsNumber,
                    std::string(r.upload_listing_path()), {}, true)));
    }
    if (config.PrivateUploads()) {
      Share(conference.directories.emplace_back(
          Directory(conference, DirectoryKind::kPrivateUploads, kPrivateUploadsNumber,
                    std::string(r.private_listing_path()), {}, true)));
    }
    return conference;
  }

 private:
  // The directories of the conference's directory list file, with their
  // files (for the records alone, none).
  void ReadDirectories(ConferencePlan& conference, bool passed) {
    const bool records_only = plan_.inputs.records_only;
    try {
      RecordFile dirs = OpenRecords(fs_, conference.dir_list_file, kDirListRecordSize);
      const std::int64_t count = DirectoryCount(dirs);
      // Room for the listed directories and the two upload listings.
      conference.directories.reserve(static_cast<std::size_t>(count) + 2);
      for (std::int64_t d = 1; d <= count; ++d) {
        const DirListRecord entry = ReadDirListRecord(dirs, d);
        if (records_only) {
          DirectoryPlan& directory = conference.directories.emplace_back();
          directory.number = static_cast<int>(d);
          directory.listing_field = std::string(entry.listing_path());
          directory.description_field = std::string(entry.description());
          continue;
        }
        Share(conference.directories.emplace_back(Directory(
            conference, DirectoryKind::kListed, static_cast<int>(d),
            std::string(entry.listing_path()), std::string(entry.description()), passed)));
      }
      dirs.Close();
    } catch (const Failure& failure) {
      conference.list_failure = std::make_shared<const Failure>(failure);
    }
  }

  // A directory's files; for a conference the run passes over, its listing only.
  DirectoryPlan Directory(const ConferencePlan& conference, DirectoryKind kind, int number,
                          std::string listing_field, std::string description_field,
                          bool passed) const {
    DirectoryPlan directory;
    directory.kind = kind;
    directory.number = number;
    directory.listing_field = std::move(listing_field);
    directory.description_field = std::move(description_field);
    const std::string_view field = directory.listing_field;
    const DirectoryPlan* earlier = nullptr;
    switch (kind) {
      case DirectoryKind::kListed:
        if (const auto it = shared_.find(std::string(TrimField(field))); it != shared_.end()) {
          earlier = it->second;
          directory.listing = earlier->listing;
        } else {
          directory.listing = Plan(field);
        }
        break;
      case DirectoryKind::kRecentUploads:
        directory.listing = conference.upload_listing;
        break;
      case DirectoryKind::kPrivateUploads:
        directory.listing = conference.private_listing;
        break;
    }
    if (!passed) return directory;
    directory.include = Plan(NumberedIncludePath(plan_.config, conference.number, number));
    if (earlier != nullptr && !earlier->header.blank()) {
      directory.header_folder = earlier->header_folder;
      directory.header = earlier->header;
      directory.backup = earlier->backup;
      return directory;
    }
    if (RulesFor(kind).header_in_subdirectory) {
      directory.header_folder = Plan(HeaderSubdirectoryPath(field));
      directory.header = Plan(HeaderFilePath(field));
    } else {
      directory.header = Plan(HeaderFileBeside(field));
    }
    directory.backup = Plan(BackupFilePath(field));
    return directory;
  }

  const FileSystem& fs_;
  BoardPlan& plan_;
  std::unordered_map<std::string, const DirectoryPlan*> shared_;
  // The "Y" conferences' base names, each as the run first spells it.
  mutable std::vector<std::string> bases_;
};

}  // namespace

BoardPlan ReadBoardPlan(const FileSystem& fs, const Configuration& config, PlanInputs inputs) {
  BoardPlan plan;
  plan.config = config;
  plan.inputs = std::move(inputs);
  Planner planner(fs, plan);
  plan.config_file = planner.Plan(plan.inputs.config_file_name);
  if (config.TitleInclude()) plan.title_include = planner.Plan(TitleIncludePath(config));
  if (config.MakeBulletin()) plan.bulletin = planner.Plan(config.bulletin_path);
  plan.master_body = planner.Plan(names::kMasterBody);
  plan.master_index = planner.Plan(names::kMasterIndex);
  plan.master_listing = planner.Plan(names::kMasterListing);
  plan.master_head = planner.Plan(names::kMasterHead);
  plan.master_tail = planner.Plan(names::kMasterTail);
  if (config.MakeDirList()) {
    plan.dir_head_include =
        planner.Plan(std::string(TrimRight(config.display_path)) + names::kDirHeadInclude);
  }
  if (plan.inputs.new_files_list) {
    plan.new_files = planner.Plan(names::kNewFilesList);
    plan.new_files_head = planner.Plan(names::kNewFilesHead);
    plan.new_files_tail = planner.Plan(names::kNewFilesTail);
  }
  if (!plan.inputs.summary_host_path.empty()) {
    plan.summary.dos_path = plan.summary.host_path = plan.inputs.summary_host_path;
    plan.summary.info = fs.Stat(plan.summary.host_path);
  }
  plan.table = planner.Plan(names::kConferenceTable);
  plan.selection = planner.Plan(plan.inputs.selection_file_name);

  std::string flags;
  std::vector<ConferenceRecord> records;
  planner.ReadTables(&flags, &records);
  // The table's records; a conference selected past the table's end has a
  // record of zero bytes, which names no directory list file: the run passes
  // it over, and the plan holds nothing for it (a long selection file costs
  // no memory). Room for all: the planner keeps where each directory's files
  // are, which a copy of a conference (a vector's growth) would leave behind.
  plan.conferences.reserve(records.size());
  for (std::size_t k = 0; k < records.size(); ++k) {
    plan.conferences.push_back(planner.Conference(
        static_cast<int>(k + 1), k < flags.size() ? flags[k] : ' ', std::move(records[k])));
  }
  return plan;
}

void CheckRecordsRead(const BoardPlan& plan) {
  if (plan.tables_failure) throw *plan.tables_failure;
  for (const ConferencePlan& conference : plan.conferences) {
    if (conference.list_failure) throw *conference.list_failure;
  }
}

std::optional<PlannedStop> FirstPlannedStop(const BoardPlan& plan) {
  const auto unmapped = [](const PlannedFile& file) {
    return file.failure && file.failure->code() == kDeviceUnavailable;
  };
  for (const ConferencePlan& conference : plan.conferences) {
    if (conference.number > plan.selected) break;
    if (!conference.passed()) continue;
    if (unmapped(conference.dir_list_file))
      return PlannedStop{*conference.dir_list_file.failure, true};
    if (conference.not_a_file) return PlannedStop{*conference.not_a_file, false};
    if (!conference.dir_list_present) continue;
    if (plan.config.MakeDirList() && !conference.dir_list_out.resolved()) {
      const PlannedFile& out = conference.dir_list_out;
      return PlannedStop{out.failure ? *out.failure : Failure(kBadFileName, "create", out.dos_path),
                         false};
    }
    for (const DirectoryPlan& directory : conference.directories) {
      if (unmapped(directory.listing)) return PlannedStop{*directory.listing.failure, true};
    }
  }
  return std::nullopt;
}

}  // namespace trelk
