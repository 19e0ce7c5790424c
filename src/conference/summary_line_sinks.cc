/*
 * Turns the events of a run into summary text, with an optional writer as the only state in each
 * sink. The opening call fills it only when the option is on, and the later calls test it rather
 * than the configuration. One sink opens and commits per conference, the other once per run, so
 * its writer stays open across conferences.
 */
#include "conference/summary_line_sinks.h"

#include "report/bulletin_heads.h"
#include "report/summary_lines.h"

namespace trelk {

namespace {

// The directory's line, where it has one, to an open stream.
void WriteSummaryLine(std::optional<TextWriter>& out, const Configuration& config,
                      const DirectoryOutcome& outcome) {
  // Summarised alone is not enough: it is copied from the entry before the listing is looked for,
  // and the tallies are set only once it is found.
  if (!out || !outcome.found || !outcome.summarised) return;
  out->WriteLine(
      DirectorySummaryLine(config, outcome.summary_number, outcome.description, outcome.tallies));
}

}  // namespace

void DirListSink::BeginConference(const ConferenceStart& conference) {
  if (!config_.MakeDirList()) return;
  out_.emplace(fs_, conference.dir_list_out_path, TextWriter::Mode::kReplace);
  WriteDirListHead(*out_, fs_, clock_, config_, conference.name_field);
}

void DirListSink::EndDirectory(const DirectoryOutcome& outcome) {
  WriteSummaryLine(out_, config_, outcome);
}

void DirListSink::ConferenceTotals(const ConferenceStart& conference, const TallyEntry& running) {
  // The first pointer takes the directory list's writer, the second the Bulletin's.
  if (out_) WriteConferenceTotals(&*out_, nullptr, config_, conference.number, running);
}

void DirListSink::EndConference(const ConferenceStart& /*conference*/) {
  if (!out_) return;
  // Commit must precede the reset, which destroys the writer; the next conference then starts with
  // none.
  out_->Commit();
  out_.reset();
}

void BulletinSink::BeginRun() {
  if (!config_.MakeBulletin()) return;
  out_.emplace(fs_, config_.bulletin_path, TextWriter::Mode::kReplace);
  WriteBulletinHead(*out_, clock_, config_);
}

void BulletinSink::EndRun() {
  if (!out_) return;
  out_->Commit();
  out_.reset();
}

void BulletinSink::BeginConference(const ConferenceStart& conference) {
  if (out_) WriteBulletinConferenceTitle(*out_, conference.name_field);
}

void BulletinSink::EndDirectory(const DirectoryOutcome& outcome) {
  WriteSummaryLine(out_, config_, outcome);
}

void BulletinSink::ConferenceTotals(const ConferenceStart& conference, const TallyEntry& running) {
  if (out_) WriteConferenceTotals(nullptr, &*out_, config_, conference.number, running);
}

}  // namespace trelk
