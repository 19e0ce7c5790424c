#include "conference/conference_pass.h"

#include <memory>
#include <optional>

#include "conference/listing_join.h"
#include "conference/records.h"
#include "directory/header_placement.h"
#include "directory/listing_copy.h"
#include "directory/tally.h"
#include "fsys/failure.h"
#include "fsys/helpers.h"
#include "report/bulletin_heads.h"
#include "report/header_file.h"
#include "report/listing_heads.h"
#include "report/summary.h"
#include "report/text_rules.h"

namespace trelk {

namespace {

constexpr int kRecentUploads = 1000;
constexpr int kPrivateUploads = 1001;

// The streams and values of one pass.
struct Pass {
  RunContext& ctx;
  int c;
  char flag;
  ConferenceRecord record;
  std::string name;  // without trailing blanks
  std::optional<TextWriter> dir_list_out;
  std::optional<RecordFile> dir_list_file;
  std::optional<TextWriter> listing_out;
  std::optional<TextWriter> index_out;

  TextWriter* DirListOut() { return dir_list_out ? &*dir_list_out : nullptr; }
  TextWriter* ListingOut() { return listing_out ? &*listing_out : nullptr; }
  TextWriter* IndexOut() { return index_out ? &*index_out : nullptr; }
  const Configuration& config() const { return ctx.config; }
};

// The directory's files, header, banner and listing copy (DirectoryState
// below 2), after the listing was found present and opened as listing.
void ProcessListing(Pass& p, TextReader& listing, std::string_view listing_path,
                    std::string_view header_path, std::string_view description,
                    std::string_view listing_description, int directory_number, int& state) {
  RunContext& ctx = p.ctx;
  ctx.headers.Remember(WriteHeaderFile(ctx.fs, ctx.clock, ctx.screen, ctx.config, header_path,
                                       description, p.c, directory_number, ctx.tallies));
  if (p.config().MakeAllFiles() && directory_number != kPrivateUploads) {
    WriteListingBanner(*p.listing_out, listing_description, ctx.tallies, kVersionText,
                       ctx.page_line_count);
  }
  CopyListing(ctx, p.ListingOut(), listing, listing_path, state, directory_number, header_path);
}

// The end of a directory: backup deletion, running totals, clearing.
void FinishDirectory(Pass& p, int state, bool counts) {
  RunContext& ctx = p.ctx;
  if (state == kStateProcess && !p.config().KeepBackups()) DeleteFile(ctx.fs, ctx.backup_name);
  if (counts && state < kStateHandled) {
    TallyEntry& running = ctx.tallies[Tallies::kRunning];
    const TallyEntry& online = ctx.tallies[Tallies::kOnline];
    // Kilobytes rounded down, toward minus infinity for a negative sum.
    std::int64_t kilobytes = online.byte_sum / 1024;
    if (online.byte_sum % 1024 < 0) --kilobytes;
    running.byte_sum += kilobytes;
    running.file_count += online.file_count;
  }
  ctx.tallies.ClearDirectory();
}

void RunDirectory(Pass& p, std::int64_t d) {
  RunContext& ctx = p.ctx;
  const int summary_number = static_cast<int>(d);
  int state = kStateProcess;
  const DirListRecord entry = ReadDirListRecord(*p.dir_list_file, d);
  const std::string_view listing_path = entry.listing_path();
  const std::string_view description = entry.description();
  ctx.listing_path = std::string(listing_path);

  const std::string header_path = PlaceHeaderFile(ctx.fs, ctx.screen, listing_path);
  if (p.c > 1) state = TestHeaderFreshness(ctx.fs, ctx.headers, header_path);
  const std::unique_ptr<TextReader> listing = ProbeListing(ctx.fs, listing_path);
  if (listing == nullptr) return;
  if (state < kStateHandled) {
    WriteIndexLine(p.IndexOut(), description, ctx.page_number, p.config().MakeAllFiles());
  }
  ctx.screen.ShowDirectoryPanel(ctx.config_file_name, p.record.name_field(), listing_path,
                                description, header_path);
  TallyListing(*listing, ctx.screen, ctx.tallies);
  if (state < kStateHandled) {
    std::string listing_description(TrimRight(description));
    if (p.c > 1) listing_description += " (" + p.name + " conference)";
    ProcessListing(p, *listing, listing_path, header_path, description, listing_description,
                   summary_number, state);
  }
  WriteDirectorySummary(p.DirListOut(), ctx.bulletin_out, ctx.config, summary_number,
                        description, ctx.tallies);
  FinishDirectory(p, state, true);
}

// Directories 1000 and 1001: the HeaderFile beside the listing, a composed
// description, the index line before the probe.
void RunUploads(Pass& p, int directory_number, std::int64_t summary_number) {
  RunContext& ctx = p.ctx;
  const bool recent = directory_number == kRecentUploads;
  const std::string_view listing_path =
      recent ? p.record.upload_listing_path() : p.record.private_listing_path();
  const std::string header_path = std::string(TrimRight(listing_path)) + ".TKL";
  const int name_length = static_cast<int>(p.name.size());
  const std::string description =
      recent ? p.name + " Recent Uploads" + RepeatChar(19 - name_length, ' ')
             : p.name + " Private Uploads" + RepeatChar(18 - name_length, ' ');
  ctx.listing_path = std::string(listing_path);

  int state = kStateProcess;
  if (p.c > 1) state = TestHeaderFreshness(ctx.fs, ctx.headers, header_path);
  if (state < kStateHandled) {
    WriteIndexLine(p.IndexOut(), description, ctx.page_number, p.config().MakeAllFiles());
  }
  const std::unique_ptr<TextReader> listing = ProbeListing(ctx.fs, listing_path);
  if (listing == nullptr) return;
  ctx.screen.ShowDirectoryPanel(ctx.config_file_name, p.record.name_field(), listing_path,
                                description, header_path);
  TallyListing(*listing, ctx.screen, ctx.tallies);
  if (state < kStateHandled) {
    ProcessListing(p, *listing, listing_path, header_path, description, TrimRight(description),
                   directory_number, state);
  }
  if (recent && p.config().MakeDirList()) {
    WriteDirectorySummary(p.DirListOut(), ctx.bulletin_out, ctx.config,
                          static_cast<int>(summary_number), description, ctx.tallies);
  }
  FinishDirectory(p, state, recent);
}

}  // namespace

std::string ListingBaseName(std::string_view conference_name_field) {
  const std::string_view first8 = TrimRight(conference_name_field.substr(0, 8));
  const WordSpan word = FindWord(first8, " ", 1);
  if (word.length <= 0) return {};
  return std::string(first8.substr(static_cast<std::size_t>(word.start - 1),
                                   static_cast<std::size_t>(word.length)));
}

void RunConferencePass(RunContext& ctx, RecordFile& conference_table, int conference_number,
                       char flag) {
  Pass p{ctx, conference_number, flag, ReadConferenceRecord(conference_table, conference_number),
         {}, {}, {}, {}, {}};
  p.name = p.record.name();
  const Configuration& config = ctx.config;

  if (FileExists(ctx.fs, p.record.dir_list_file_path()) != -1) return;
  if (config.MakeDirList()) {
    p.dir_list_out.emplace(ctx.fs, p.record.dir_list_out_path(), TextWriter::Mode::kCreate);
    WriteDirListHead(*p.dir_list_out, ctx.fs, ctx.clock, config, p.record.name_field());
  }
  if (config.MakeBulletin()) WriteBulletinConferenceTitle(*ctx.bulletin_out, p.record.name_field());
  p.dir_list_file.emplace(ctx.fs, p.record.dir_list_file_path(), kDirListRecordSize, false);
  if (config.MakeAllFiles() && p.c == 1) p.flag = 'X';

  std::string base;
  if (config.MakeAllFiles()) {
    if (p.flag == 'X') {
      p.listing_out.emplace(ctx.fs, "ALLFILES", TextWriter::Mode::kAppend,
                            TextWriter::kBulkBufferSize);
      ctx.page_number = ctx.saved_page_number;
      p.index_out.emplace(ctx.fs, "TEMP.NDX", TextWriter::Mode::kAppend);
      if (p.c == 1) {
        WriteMasterIndexHead(*p.index_out);
      } else {
        WriteIndexConferenceLine(*p.index_out, p.record.name_field());
      }
    } else {
      base = ListingBaseName(p.record.name_field());
      p.listing_out.emplace(ctx.fs, base, TextWriter::Mode::kCreate, TextWriter::kBulkBufferSize);
      p.index_out.emplace(ctx.fs, base + ".NDX", TextWriter::Mode::kCreate);
      WriteConferenceIndexHead(*p.index_out);
    }
  }

  const std::int64_t count = DirectoryCount(*p.dir_list_file);
  for (std::int64_t d = 1; d <= count; ++d) RunDirectory(p, d);

  if (config.RecentUploads()) RunUploads(p, kRecentUploads, count + 1);
  WriteConferenceTotals(p.DirListOut(), ctx.bulletin_out, config, p.c, ctx.tallies);
  ctx.tallies[Tallies::kRunning] = TallyEntry{};
  if (config.PrivateUploads()) RunUploads(p, kPrivateUploads, 0);

  if (p.flag == 'X') ctx.saved_page_number = ctx.page_number;
  ctx.page_number = 0;

  p.dir_list_file->Close();
  if (p.dir_list_out) p.dir_list_out->Close();
  if (p.listing_out) p.listing_out->Close();
  if (p.index_out) p.index_out->Close();

  if (p.flag == 'Y' && config.MakeAllFiles()) {
    JoinListing(ctx.fs, {base + ".TKL", base + ".NDX", base, base + ".END"}, base + ".TXT");
    DeleteFile(ctx.fs, base);
    DeleteFile(ctx.fs, base + ".NDX");
  }
}

}  // namespace trelk
