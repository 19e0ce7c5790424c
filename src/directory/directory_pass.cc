#include "directory/directory_pass.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "directory/header_file.h"
#include "directory/header_placement.h"
#include "directory/listing_copy.h"
#include "directory/listing_counts.h"
#include "directory/tally.h"
#include "fsys/dos_text.h"
#include "fsys/helpers.h"
#include "fsys/text_reader.h"

namespace trelk {

namespace {

DirectoryOutcome Begin(const DirectoryEntry& entry) {
  DirectoryOutcome outcome;
  outcome.kind = entry.kind;
  outcome.number = entry.number;
  outcome.summary_number = entry.summary_number;
  outcome.summarised = entry.summarised;
  outcome.conference_number = entry.conference_number;
  outcome.listing_path = std::string(entry.listing_path);
  outcome.description = std::string(entry.description);
  outcome.listing_description = entry.listing_description;
  return outcome;
}

// The HeaderFile, then the copy of the listing's lines to the rewrite and to
// the sinks that take them.
void Process(PassContext& ctx, const DirectoryEntry& entry, TextReader& listing, OutputSink& sinks,
             DirectoryOutcome& outcome, const HostFileSeen* header_seen) {
  const std::optional<PlannedFile> include =
      entry.plan != nullptr ? std::optional(entry.plan->include()) : std::nullopt;
  ctx.headers.Remember(
      WriteHeaderFile({ctx.fs, ctx.clock, ctx.screen, ctx.config}, outcome.header_path,
                      {entry.description, entry.conference_number, entry.number, outcome.tallies},
                      &outcome.header_file, include ? &*include : nullptr, header_seen));
  outcome.header_written = true;
  CopiedLines* lines = sinks.BeginCopy(outcome);
  CopyResult copy = CopyListing(ctx, lines, listing, entry.listing_path, outcome.header_path);
  outcome.state = copy.state;
  outcome.rewritten = copy.rewritten;
  outcome.lines_copied = copy.lines_copied;
  outcome.backup_path = std::move(copy.backup_path);
  outcome.backup_file = std::move(copy.backup_file);
  if (outcome.rewritten) outcome.listing_file.size = copy.rewritten_size;
  outcome.backup_kept = !outcome.backup_path.empty();
  if (outcome.state == DirectoryState::kProcessed && !ctx.config.KeepBackups()) {
    DeleteFile(ctx.fs, outcome.backup_path);
    outcome.backup_kept = false;
  }
}

// A listing this run counted already, as it stands now.
struct CountedBefore {
  std::string host_path;
  std::int64_t size = 0;
  Tallies tallies;
};

// The count this run made of the listing, where the file the pass would open
// now (as ProbeListing finds it) is the file it counted, unchanged since;
// one look at it, no read.
std::optional<CountedBefore> FindCountedBefore(const PassContext& ctx,
                                               std::string_view listing_path,
                                               const PlannedFile& planned) {
  if (!planned.resolved() || planned.missing) return std::nullopt;
  std::string host = planned.host_path;
  ctx.fs.Settle(host);
  FileInfo now = ctx.fs.Stat(host);
  if (!planned.SameIdentity(now)) {
    // Not the file the plan saw (one this run rewrote): the file the name
    // leads to now.
    bool missing = false;
    std::optional<std::string> found = ctx.fs.FindHostPath(TrimRight(listing_path), &missing);
    if (!found || missing) return std::nullopt;
    host = std::move(*found);
    now = ctx.fs.Stat(host);
  }
  if (!now.exists || !now.is_regular || now.size <= 0) return std::nullopt;
  const std::optional<Tallies> tallies = ctx.counts.Find(now);
  if (!tallies) return std::nullopt;
  return CountedBefore{std::move(host), now.size, *tallies};
}

}  // namespace

DirectoryOutcome RunDirectory(PassContext& ctx, const DirectoryEntry& entry, OutputSink& sinks) {
  // The directory's files share their folders: each folder's path is checked
  // once for the directory (or for the conference, where its pass holds a
  // round around its directories).
  const LookupRound round(ctx.fs);
  const DirectoryRules rules = RulesFor(entry.kind);
  DirectoryOutcome outcome = Begin(entry);
  ctx.trail.listing_path = outcome.listing_path;

  // The plan's files of the directory, where it has them.
  const DirectoryPlan* plan = entry.plan;
  const auto planned = [&](PlannedFile (DirectoryPlan::*file)() const) {
    return plan != nullptr ? std::optional((plan->*file)()) : std::nullopt;
  };
  if (rules.header_in_subdirectory) {
    const std::optional<PlannedFile> folder = planned(&DirectoryPlan::header_folder);
    outcome.header_path = PlaceHeaderFile(ctx.fs, ctx.screen, entry.listing_path,
                                          folder ? &*folder : nullptr, &ctx.folders_made);
  } else {
    outcome.header_path = HeaderFileBeside(entry.listing_path);
  }
  // The HeaderFile as the freshness test found it at its planned host path:
  // its replacement goes on from that look.
  std::optional<HostFileSeen> header_seen;
  if (entry.conference_number > 1) {
    const std::optional<PlannedFile> header = planned(&DirectoryPlan::header);
    FileInfo seen;
    outcome.state = TestHeaderFreshness(ctx.fs, ctx.headers, outcome.header_path,
                                        header ? &*header : nullptr, &seen);
    if (seen.exists) header_seen = HostFileSeen{header->host_path, seen};
  }
  if (outcome.Fresh() && rules.indexed_when_missing) {
    outcome.indexed_page = sinks.IndexDirectory(outcome);
  }
  const std::optional<PlannedFile> planned_listing = planned(&DirectoryPlan::listing);
  // A directory handled already whose listing this run counted (a listing
  // that several records name) takes that count again while the file stands
  // unchanged.
  if (!outcome.Fresh() && planned_listing) {
    if (std::optional<CountedBefore> before =
            FindCountedBefore(ctx, entry.listing_path, *planned_listing)) {
      if (ctx.read_ahead != nullptr) ctx.read_ahead->NoteListing(before->size);
      outcome.found = true;
      outcome.listing_file = HostFile{std::move(before->host_path), before->size};
      ctx.screen.ShowDirectoryPanel(ctx.config_file_name, entry.conference_name_field,
                                    entry.listing_path, entry.description, outcome.header_path);
      ShowCountBegun(ctx.screen);
      outcome.tallies = before->tallies;
      ShowCountEnded(ctx.screen);
      return outcome;
    }
  }
  // The listing read and counted ahead where that is what the steps below
  // would give now.
  std::optional<ListingReadAhead::Counted> ahead;
  if (ctx.read_ahead != nullptr && planned_listing) {
    ahead = ctx.read_ahead->Take(TrimRight(entry.listing_path), *planned_listing);
  }
  std::unique_ptr<TextReader> listing;
  if (ahead) {
    listing = std::move(ahead->reader);
    outcome.empty = false;
  } else {
    listing = ProbeListing(ctx.fs, entry.listing_path, &outcome.empty,
                           planned_listing ? &*planned_listing : nullptr);
  }
  if (listing == nullptr) return outcome;
  if (ctx.read_ahead != nullptr) ctx.read_ahead->NoteListing(listing->FileSize());
  outcome.found = true;
  outcome.listing_file = HostFile{listing->host_path(), listing->FileSize()};
  if (outcome.Fresh() && !rules.indexed_when_missing) {
    outcome.indexed_page = sinks.IndexDirectory(outcome);
  }

  ctx.screen.ShowDirectoryPanel(ctx.config_file_name, entry.conference_name_field,
                                entry.listing_path, entry.description, outcome.header_path);
  if (ahead) {
    ShowCountBegun(ctx.screen);
    if (ahead->failure) throw *ahead->failure;
    outcome.tallies = ahead->tallies;
    ShowCountEnded(ctx.screen);
  } else {
    TallyListing(*listing, ctx.screen, outcome.tallies);
  }
  ctx.counts.Remember(listing->opened(), outcome.tallies);
  if (outcome.Fresh()) {
    Process(ctx, entry, *listing, sinks, outcome, header_seen ? &*header_seen : nullptr);
  }
  return outcome;
}

}  // namespace trelk
