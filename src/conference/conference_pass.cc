#include "conference/conference_pass.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/text_rules.h"
#include "conference/records.h"
#include "directory/directory_pass.h"
#include "fsys/failure.h"
#include "fsys/helpers.h"

namespace trelk {

namespace {

// The conference's running totals: online files, and their kilobytes
// rounded down (toward minus infinity for a negative sum).
void Count(const DirectoryOutcome& outcome, TallyEntry& running) {
  if (!outcome.found || !outcome.Fresh() || !RulesFor(outcome.kind).counted) return;
  const TallyEntry& online = outcome.tallies.online;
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

}  // namespace

std::string ListingBaseName(std::string_view conference_name_field) {
  const std::string_view first8 = TrimRight(conference_name_field.substr(0, 8));
  const WordSpan word = FindWord(first8, " ", 1);
  if (word.length <= 0) return {};
  return std::string(first8.substr(static_cast<std::size_t>(word.start - 1),
                                   static_cast<std::size_t>(word.length)));
}

void RunConferencePass(PassContext& ctx, OutputSink& sinks, RecordFile& conference_table,
                       int conference_number, char flag) {
  const ConferenceRecord record = ReadConferenceRecord(conference_table, conference_number);
  const Configuration& config = ctx.config;
  if (FileExists(ctx.fs, record.dir_list_file_path()) != Presence::kPresent) {
    // A missing directory list file passes the conference over; a FIFO or a
    // device is no file of records, and reading one could wait for ever.
    if (std::string host; IsSpecialFile(ctx.fs, record.dir_list_file_path(), &host)) {
      throw Failure(kPathFileAccessError, "open for reading",
                    std::string(TrimRight(record.dir_list_file_path())), host, kNotRegularFile);
    }
    return;
  }

  ConferenceStart conference;
  conference.number = conference_number;
  conference.flag = config.MakeAllFiles() && conference_number == 1 ? 'X' : flag;
  conference.name = record.name();
  conference.name_field = std::string(record.name_field());
  conference.dir_list_out_path = std::string(record.dir_list_out_path());
  if (config.MakeAllFiles() && conference.flag == 'Y') {
    conference.listing_base = ListingBaseName(record.name_field());
    const auto earlier = std::find_if(ctx.listing_bases.begin(), ctx.listing_bases.end(),
                                      [&](const std::string& base) {
                                        return SameIgnoringAsciiCase(base, conference.listing_base);
                                      });
    if (earlier != ctx.listing_bases.end()) {
      conference.listing_base = *earlier;
    } else {
      ctx.listing_bases.push_back(conference.listing_base);
    }
  }
  // The directory list file is opened before the conference writes anything:
  // one that cannot be read stops the run with the board as the earlier
  // conferences left it. The sinks then open the conference's outputs in the
  // board's order (DirListSink, BulletinSink, ListingSink), so that a
  // DirectoryListFile that cannot be created stops it the same way.
  RecordFile dir_list_file(ctx.fs, record.dir_list_file_path(), kDirListRecordSize, false);
  sinks.BeginConference(conference);

  TallyEntry running;
  const auto run = [&](DirectoryEntry entry) {
    entry.conference_number = conference_number;
    entry.conference_name_field = record.name_field();
    const DirectoryOutcome outcome = RunDirectory(ctx, entry, sinks);
    sinks.EndDirectory(outcome);
    Count(outcome, running);
  };

  const std::int64_t count = DirectoryCount(dir_list_file);
  for (std::int64_t d = 1; d <= count; ++d) {
    const DirListRecord listed = ReadDirListRecord(dir_list_file, d);
    DirectoryEntry entry;
    entry.number = static_cast<int>(d);
    entry.summary_number = entry.number;
    entry.summarised = true;
    entry.listing_path = listed.listing_path();
    entry.description = listed.description();
    entry.listing_description = std::string(TrimRight(entry.description));
    if (conference_number > 1) entry.listing_description += " (" + conference.name + " conference)";
    run(entry);
  }

  std::string description;
  if (config.RecentUploads()) {
    DirectoryEntry entry = UploadsEntry(record, conference.name, DirectoryKind::kRecentUploads,
                                        static_cast<int>(count + 1), description);
    // Its line in the Bulletin too stands only with the DirectoryListFile.
    entry.summarised = config.MakeDirList();
    run(entry);
  }
  sinks.ConferenceTotals(conference, running);
  if (config.PrivateUploads()) {
    run(UploadsEntry(record, conference.name, DirectoryKind::kPrivateUploads, 0, description));
  }

  dir_list_file.Close();
  sinks.EndConference(conference);
}

}  // namespace trelk
