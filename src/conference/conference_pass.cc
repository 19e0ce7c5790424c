#include "conference/conference_pass.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/text_rules.h"
#include "directory/directory_pass.h"
#include "fsys/failure.h"
#include "fsys/helpers.h"
#include "plan/records.h"

namespace trelk {

namespace {

// The conference's running totals: online files, and their kilobytes
// rounded down (toward minus infinity for a negative sum).
void Count(const DirectoryOutcome& outcome, TallyEntry& running) {
  if (!outcome.found || !outcome.Fresh() || !RulesFor(outcome.kind).counted) return;
  const TallyEntry& online = outcome.tallies.online;
  // The rounding is done per directory, so the total can be below the rounded overall sum: two
  // directories of 1000 bytes add 0 each, not 1. Division truncates toward zero, hence the
  // correction for negatives: -1500 gives -1, then -2. From here on running.byte_sum holds
  // kilobytes, while online.byte_sum holds bytes.
  std::int64_t kilobytes = online.byte_sum / 1024;
  if (online.byte_sum % 1024 < 0) --kilobytes;
  running.byte_sum += kilobytes;
  running.file_count += online.file_count;
}

// The uploads directories: the listing path of the conference record and a
// description composed of the conference's name.
DirectoryEntry UploadsEntry(const ConferenceRecord& record, const std::string& name,
                            DirectoryKind kind, int summary_number, std::string& description) {
  const bool recent = kind == DirectoryKind::kRecentUploads;
  const int name_length = static_cast<int>(name.size());
  // Both forms pad to 34 characters: a 7-character name gives 7 + 15 + 12 for recent uploads and 7
  // + 16 + 11 for private ones. The text is built in the caller's string, so it outlives this call
  // and stays until the next call overwrites it.
  description = recent ? name + " Recent Uploads" + RepeatChar(19 - name_length, ' ')
                       : name + " Private Uploads" + RepeatChar(18 - name_length, ' ');
  DirectoryEntry entry;
  entry.kind = kind;
  entry.number = recent ? kRecentUploadsNumber : kPrivateUploadsNumber;
  entry.summary_number = summary_number;
  entry.listing_path = recent ? record.upload_listing_path() : record.private_listing_path();
  entry.description = description;
  entry.listing_description = std::string(TrimRight(description));
  return entry;
}

// Whether the directory list file is still the one the plan read: not
// replaced, grown or rewritten since.
bool Unchanged(const FileSystem& fs, const PlannedFile& planned) {
  const FileInfo now = fs.Stat(planned.host_path);
  return planned.SameIdentity(now) && now.size == planned.info.size &&
         now.mtime_seconds == planned.info.mtime_seconds &&
         now.mtime_nanoseconds == planned.info.mtime_nanoseconds;
}

}  // namespace

void RunConferencePass(PassContext& ctx, OutputSink& sinks, const ConferencePlan& plan) {
  const ConferenceRecord record = plan.record();
  const Configuration& config = ctx.config;
  const int conference_number = plan.number;
  if (!plan.dir_list_present) {
    // A missing directory list file passes the conference over; a FIFO or a
    // device is no file of records, and reading one could wait for ever.
    const std::shared_ptr<const Failure> failure = plan.dir_list_file().failure;
    if (failure && failure->code() == kDeviceUnavailable) throw *failure;
    if (plan.not_a_file) throw *plan.not_a_file;
    return;
  }

  // The conference's directories share their folders (the TRELK folders, the
  // folder of the include files): each followed folder's path is checked
  // once for the conference, not once a directory.
  const LookupRound round(ctx.fs);
  ConferenceStart conference;
  conference.number = conference_number;
  conference.flag = plan.flag;
  conference.name = plan.name;
  conference.name_field = std::string(record.name_field());
  conference.dir_list_out_path = std::string(record.dir_list_out_path());
  if (config.MakeAllFiles() && conference.flag == 'Y') conference.listing_base = plan.listing_base;
  // The directory list file is opened before the conference writes anything:
  // one that cannot be read stops the run with the board as the earlier
  // conferences left it. The sinks then open the conference's outputs in the
  // board's order (DirListSink, BulletinSink, ListingSink), so that a
  // DirectoryListFile that cannot be created stops it the same way. Its
  // records are the plan's, unless it changed under the run (an earlier
  // conference's output, say): then they are read from it as it is now, and
  // each directory is looked up as it comes.
  const PlannedFile planned_list = plan.dir_list_file();
  RecordFile dir_list_file(ctx.fs, record.dir_list_file_path(), planned_list.host_path,
                           kDirListRecordSize, false);
  const bool as_planned = Unchanged(ctx.fs, planned_list);
  sinks.BeginConference(conference);

  TallyEntry running;
  const auto run = [&](DirectoryEntry entry) {
    entry.conference_number = conference_number;
    entry.conference_name_field = record.name_field();
    const DirectoryOutcome outcome = RunDirectory(ctx, entry, sinks);
    sinks.EndDirectory(outcome);
    Count(outcome, running);
  };
  const auto listed = [&](std::int64_t d, std::string_view listing_path,
                          std::string_view description, const DirectoryPlan* planned) {
    DirectoryEntry entry;
    entry.number = static_cast<int>(d);
    entry.summary_number = entry.number;
    entry.summarised = true;
    entry.listing_path = listing_path;
    entry.description = description;
    entry.listing_description = std::string(TrimRight(entry.description));
    if (conference_number > 1) entry.listing_description += " (" + conference.name + " conference)";
    entry.plan = planned;
    run(entry);
  };

  const std::optional<DirectoryPlan> recent_plan = plan.uploads(DirectoryKind::kRecentUploads);
  const std::optional<DirectoryPlan> private_plan = plan.uploads(DirectoryKind::kPrivateUploads);
  const DirectoryPlan* recent = recent_plan ? &*recent_plan : nullptr;
  const DirectoryPlan* private_uploads = private_plan ? &*private_plan : nullptr;
  std::int64_t count = 0;
  if (as_planned) {
    // The listings of the directories after the one the pass is on are read
    // ahead, a few at a time, where the run reads ahead.
    std::size_t ahead = 0;
    for (std::size_t k = 0; k < plan.directories.size(); ++k) {
      const DirectoryPlan& directory = plan.directories[k];
      if (directory.kind != DirectoryKind::kListed) continue;
      for (ahead = std::max(ahead, k + 1); ctx.read_ahead != nullptr && ctx.read_ahead->HasRoom() &&
                                           ahead < plan.directories.size();
           ++ahead) {
        const DirectoryPlan& next = plan.directories[ahead];
        if (next.kind == DirectoryKind::kListed) {
          ctx.read_ahead->Add(TrimRight(next.listing_field()), next.listing());
        }
      }
      listed(++count, directory.listing_field(), directory.description_field(), &directory);
    }
    if (ctx.read_ahead != nullptr) ctx.read_ahead->Clear();
    if (plan.list_failure) throw *plan.list_failure;
  } else {
    recent = private_uploads = nullptr;
    count = DirectoryCount(dir_list_file);
    for (std::int64_t d = 1; d <= count; ++d) {
      const DirListRecord entry = ReadDirListRecord(dir_list_file, d);
      listed(d, entry.listing_path(), entry.description(), nullptr);
    }
  }

  std::string description;
  if (config.RecentUploads()) {
    DirectoryEntry entry = UploadsEntry(record, conference.name, DirectoryKind::kRecentUploads,
                                        static_cast<int>(count + 1), description);
    // Its line in the Bulletin too stands only with the DirectoryListFile.
    entry.summarised = config.MakeDirList();
    entry.plan = recent;
    run(entry);
  }
  sinks.ConferenceTotals(conference, running);
  if (config.PrivateUploads()) {
    DirectoryEntry entry =
        UploadsEntry(record, conference.name, DirectoryKind::kPrivateUploads, 0, description);
    entry.plan = private_uploads;
    run(entry);
  }
  dir_list_file.Close();
  sinks.EndConference(conference);
}

}  // namespace trelk
