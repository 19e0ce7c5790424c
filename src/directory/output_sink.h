// The outputs of a run, each one class behind one interface. The conference
// pass hands every sink the same events in the same order: the conference's
// start, each directory (its index entry, the lines of its listing copy, its
// outcome), the conference's totals and end, and the run's end.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/tallies.h"
#include "directory/directory_outcome.h"
#include "fsys/line_run.h"

namespace trelk {

// The lines of a listing copy, seen as the copy passes them on: from the
// first file line to the listing's end, read once whatever the number of
// sinks. Not called for a listing without a file line.
class CopiedLines {
 public:
  virtual ~CopiedLines() = default;
  virtual void FirstLine(std::string_view line) = 0;
  virtual void Line(std::string_view line) = 0;  // each line after the first file line
  // Lines after the first file line taken at once, the same as Line() of
  // each in turn (which it is unless a sink does it faster).
  virtual void Lines(const LineRun& run) {
    for (std::size_t i = 0; i < run.count; ++i) Line(run.Line(i));
  }
  virtual void EndOfLines() = 0;
};

// One conference as the outputs see it.
struct ConferenceStart {
  int number = 0;
  char flag = 'X';         // 'Y': a ConferenceListing of its own (conference 1 always runs as 'X')
  std::string name;        // trailing blanks removed
  std::string name_field;  // as the conference table stores it
  std::string dir_list_out_path;  // its DirectoryListFile
  std::string listing_base;       // 'Y': the base name of its listing files
};

class OutputSink {
 public:
  virtual ~OutputSink() = default;

  // Before the first conference and after the last.
  virtual void BeginRun() {}
  virtual void EndRun() {}

  virtual void BeginConference(const ConferenceStart& /*conference*/) {}
  // A directory not handled before in this run takes its place in the index.
  // A sink that numbers pages (the listing being assembled) returns the page
  // its index line names; the pass keeps it in the outcome
  // (DirectoryOutcome::indexed_page), so that no sink reads another's state.
  virtual std::optional<float> IndexDirectory(const DirectoryOutcome& /*so_far*/) {
    return std::nullopt;
  }
  // The directory's listing is about to be copied (its counts and HeaderFile
  // known): the sink that wants the lines returns where they go.
  virtual CopiedLines* BeginCopy(const DirectoryOutcome& /*so_far*/) { return nullptr; }
  // Every directory, found or not, once its pass is over.
  virtual void EndDirectory(const DirectoryOutcome& /*outcome*/) {}
  // The conference's running totals, after the recent uploads (the private
  // uploads, which follow, are not counted).
  virtual void ConferenceTotals(const ConferenceStart& /*conference*/,
                                const TallyEntry& /*running*/) {}
  virtual void EndConference(const ConferenceStart& /*conference*/) {}
};

// The sinks of a run as one, in the order given: each event goes to every
// sink in that order, and a copy's lines to each that asked for them.
class OutputSinks final : public OutputSink, private CopiedLines {
 public:
  explicit OutputSinks(std::vector<OutputSink*> sinks) : sinks_(std::move(sinks)) {}

  void BeginRun() override;
  void EndRun() override;
  void BeginConference(const ConferenceStart& conference) override;
  std::optional<float> IndexDirectory(const DirectoryOutcome& so_far) override;
  CopiedLines* BeginCopy(const DirectoryOutcome& so_far) override;
  void EndDirectory(const DirectoryOutcome& outcome) override;
  void ConferenceTotals(const ConferenceStart& conference, const TallyEntry& running) override;
  void EndConference(const ConferenceStart& conference) override;

 private:
  void FirstLine(std::string_view line) override;
  void Line(std::string_view line) override;
  void Lines(const LineRun& run) override;
  void EndOfLines() override;

  std::vector<OutputSink*> sinks_;
  std::vector<CopiedLines*> copying_;
};

}  // namespace trelk
