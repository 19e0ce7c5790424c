/*
 * Turns the events of a run into the entries of a summary and into running counts, either of which
 * may be absent. A conference's entry is opened when it begins, gains one directory entry at each
 * directory's end and, where the summary has a store, is handed over and dropped when the
 * conference ends. Paths of written files are gathered along the way through Wrote. A store
 * failure goes to LoseSummary, which lets the summary go or, for an interruption, passes the
 * failure on.
 */
#include "conference/run_record_sink.h"

#include <cmath>
#include <functional>

#include "base/names.h"
#include "base/text_rules.h"
#include "fsys/failure.h"

namespace trelk {

namespace {

// Whether the listing was found is tested first, so Fresh decides only between the last two
// states. "counted" is the very case in which EndDirectory adds the tallies to the run's figures.
const char* StateName(const DirectoryOutcome& outcome) {
  if (!outcome.found) return outcome.empty ? "empty" : "missing";
  return outcome.Fresh() ? "counted" : "already_handled";
}

// The file count is rounded to the nearest whole number, as a plain cast would cut 2.9999 to 2.
RunRecordFigures Figures(const TallyEntry& entry) {
  return {static_cast<std::int64_t>(std::llround(entry.file_count)), entry.byte_sum};
}

RunRecordDirectory Entry(const DirectoryOutcome& outcome, std::optional<float> first_page) {
  RunRecordDirectory entry;
  entry.number = outcome.number;
  entry.description = std::string(TrimRight(outcome.description));
  entry.listing = std::string(TrimRight(outcome.listing_path));
  // An empty host path means that no listing was opened, and both fields then keep their defaults.
  if (!outcome.listing_file.host_path.empty()) {
    entry.listing_host = outcome.listing_file.host_path;
    entry.listing_opened = true;
  }
  entry.header = outcome.header_path;
  entry.state = StateName(outcome);
  entry.rewritten = outcome.rewritten;
  if (outcome.backup_kept) entry.backup = outcome.backup_path;
  entry.online = Figures(outcome.tallies.online);
  entry.deleted = Figures(outcome.tallies.deleted);
  entry.offline = Figures(outcome.tallies.off_line);
  entry.lines_copied = outcome.lines_copied;
  if (first_page) entry.first_page = static_cast<std::int64_t>(std::llround(*first_page));
  return entry;
}

}  // namespace

// A store that fails costs the summary, not the board's run: the record is
// let go, and the summary's write at the end reports the failure. A stop
// asked for by a signal is the run's, not the store's.
void RunRecordSink::LoseSummary(const Failure& failure) {
  // This comes before anything is cleared, so an interrupted run keeps the entries it has.
  if (failure.code() == kInterrupted) throw failure;
  summary_->store_failure = failure;
  summary_->store = nullptr;
  summary_->conferences.clear();
  summary_->outputs.clear();
  summary_ = nullptr;
}

// With a store each call is passed straight on, repeats included. Without one a path has a single
// entry, which a repeated call finds again and updates.
void RunRecordSink::Wrote(std::string_view dos_path, const HostFile* file) {
  if (summary_ == nullptr) return;
  std::string path(TrimRight(dos_path));
  if (path.empty()) return;
  if (summary_->store != nullptr) {
    const bool known = file != nullptr && !file->host_path.empty();
    try {
      summary_->store->PutOutput(path, known ? &file->host_path : nullptr, known ? file->size : 0);
    } catch (const Failure& failure) {
      LoseSummary(failure);
    }
    return;
  }
  const std::size_t hash = std::hash<std::string_view>{}(path);
  // One past the last output stands for "not found" until the search sets a real index.
  std::size_t index = summary_->outputs.size();
  const auto [first, last] = written_.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    // The map holds only hashes, so the paths themselves are compared; two paths that share a hash
    // still get an entry each.
    if (summary_->outputs[it->second].dos_path == path) index = it->second;
  }
  if (index == summary_->outputs.size()) {
    written_.emplace(hash, index);
    summary_->outputs.emplace_back();
    summary_->outputs.back().dos_path = std::move(path);
  }
  RunRecordOutput& output = summary_->outputs[index];
  // A later call without a file leaves the host path and size recorded earlier as they are.
  if (file != nullptr && !file->host_path.empty()) {
    output.host_path = file->host_path;
    output.size = file->size;
    output.as_written = true;
  }
}

void RunRecordSink::BeginRun() {
  if (summary_ != nullptr) {
    summary_->options = {
        {"MakeBulletin", config_.MakeBulletin()},     {"MakeDirList", config_.MakeDirList()},
        {"TitleInclude", config_.TitleInclude()},     {"RecentUploads", config_.RecentUploads()},
        {"PrivateUploads", config_.PrivateUploads()}, {"MakeAllFiles", config_.MakeAllFiles()},
        {"KeepBackups", config_.KeepBackups()}};
  }
  // The other sinks, before this one, have opened their files.
  // (A listing's body and index are parts of the run's own, never outputs.)
  if (config_.MakeBulletin()) Wrote(config_.bulletin_path);
}

void RunRecordSink::EndRun() {
  if (config_.MakeAllFiles()) Wrote(names::kMasterListing);
  for (const RunRecordContributor* contributor : contributors_) {
    for (const std::string& path : contributor->FilesWritten()) Wrote(path);
    // Tested inside the loop because the Wrote calls just above may have let the summary go.
    if (summary_ != nullptr) contributor->AddRunFigures(*summary_);
  }
}

void RunRecordSink::BeginConference(const ConferenceStart& conference) {
  if (figures_ != nullptr) ++figures_->conferences;
  if (summary_ != nullptr) {
    RunRecordConference entry;
    entry.number = conference.number;
    entry.name = conference.name;
    entry.flag = conference.flag;
    summary_->conferences.push_back(std::move(entry));
  }
  if (config_.MakeDirList()) Wrote(conference.dir_list_out_path);
}

// Returns null because this sink takes none of the copied lines.
CopiedLines* RunRecordSink::BeginCopy(const DirectoryOutcome& so_far) {
  // Recorded here, so that a run that stops during the copy still names it.
  if (so_far.header_written) Wrote(so_far.header_path, &so_far.header_file);
  return nullptr;
}

void RunRecordSink::EndDirectory(const DirectoryOutcome& outcome) {
  // The counts come before the early return below, since they are kept even when there is no
  // summary.
  const bool fresh = outcome.found && outcome.Fresh();
  if (figures_ != nullptr && fresh) {
    ++figures_->directories;
    const Tallies& tallies = outcome.tallies;
    // All three tallies go into the run's figures: 10 online, 2 deleted and 1 offline file add 13.
    for (const TallyEntry* entry : {&tallies.online, &tallies.deleted, &tallies.off_line}) {
      figures_->files += static_cast<std::int64_t>(std::llround(entry->file_count));
      figures_->bytes += entry->byte_sum;
    }
  }
  if (figures_ != nullptr && outcome.rewritten) ++figures_->rewritten;
  if (summary_ == nullptr || summary_->conferences.empty()) return;

  if (outcome.rewritten) Wrote(outcome.listing_path, &outcome.listing_file);
  if (outcome.backup_kept) Wrote(outcome.backup_path, &outcome.backup_file);
  RunRecordConference& conference = summary_->conferences.back();
  // The conference totals also require that the rules of the directory's kind count it, a test the
  // run's figures above do not make.
  if (fresh && RulesFor(outcome.kind).counted) conference.totals.Add(outcome.tallies);
  // The entry is added before the contributors are called, because they write into it where it
  // stands in the list.
  conference.directories.push_back(Entry(outcome, outcome.indexed_page));
  for (const RunRecordContributor* contributor : contributors_) {
    contributor->AddFigures(outcome, conference.directories.back());
  }
}

void RunRecordSink::EndConference(const ConferenceStart& conference) {
  // The listing sink, before this one, has joined it.
  if (config_.MakeAllFiles() && conference.flag == 'Y') Wrote(conference.listing_base + ".TXT");
  // An ended conference is put away; only the one a run stops in stays.
  if (summary_ != nullptr && summary_->store != nullptr && !summary_->conferences.empty()) {
    try {
      // The entry is dropped only after the store has taken it, so an interruption during the put
      // leaves it in the summary.
      summary_->store->PutConference(summary_->conferences.back());
      summary_->conferences.clear();
    } catch (const Failure& failure) {
      LoseSummary(failure);
    }
  }
}

}  // namespace trelk
