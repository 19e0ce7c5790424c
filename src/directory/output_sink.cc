/*
 * Fans each event of a run out to the sinks in their given order. BeginCopy gathers the receivers
 * that want the coming listing's lines, and the line calls then go to those alone, so it has to
 * come before them.
 */
#include "directory/output_sink.h"

namespace trelk {

void OutputSinks::BeginRun() {
  for (OutputSink* sink : sinks_) sink->BeginRun();
}

void OutputSinks::EndRun() {
  for (OutputSink* sink : sinks_) sink->EndRun();
}

void OutputSinks::BeginConference(const ConferenceStart& conference) {
  for (OutputSink* sink : sinks_) sink->BeginConference(conference);
}

std::optional<float> OutputSinks::IndexDirectory(const DirectoryOutcome& so_far) {
  std::optional<float> page;
  // Each sink is asked even once a page is known, since the call is also its notice of the
  // directory; the first page named wins.
  for (OutputSink* sink : sinks_) {
    const std::optional<float> named = sink->IndexDirectory(so_far);
    if (!page) page = named;
  }
  return page;
}

CopiedLines* OutputSinks::BeginCopy(const DirectoryOutcome& so_far) {
  // Drops the receivers of the previous copy, which may not want this one.
  copying_.clear();
  for (OutputSink* sink : sinks_) {
    if (CopiedLines* lines = sink->BeginCopy(so_far)) copying_.push_back(lines);
  }
  // Null tells the caller that no sink wants the lines.
  if (copying_.empty()) return nullptr;
  // One sink takes the lines straight, without the fan-out's second call.
  if (copying_.size() == 1) return copying_.front();
  return this;
}

void OutputSinks::EndDirectory(const DirectoryOutcome& outcome) {
  for (OutputSink* sink : sinks_) sink->EndDirectory(outcome);
}

void OutputSinks::ConferenceTotals(const ConferenceStart& conference, const TallyEntry& running) {
  for (OutputSink* sink : sinks_) sink->ConferenceTotals(conference, running);
}

void OutputSinks::EndConference(const ConferenceStart& conference) {
  for (OutputSink* sink : sinks_) sink->EndConference(conference);
}

void OutputSinks::FirstLine(std::string_view line) {
  for (CopiedLines* lines : copying_) lines->FirstLine(line);
}

void OutputSinks::Line(std::string_view line) {
  for (CopiedLines* lines : copying_) lines->Line(line);
}

void OutputSinks::Lines(const LineRun& run) {
  // Passes the run on whole, so that a sink with its own Lines() can write it in one piece rather
  // than line by line.
  for (CopiedLines* lines : copying_) lines->Lines(run);
}

void OutputSinks::EndOfLines() {
  for (CopiedLines* lines : copying_) lines->EndOfLines();
}

}  // namespace trelk
