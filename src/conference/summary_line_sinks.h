// The two outputs of one line per directory and a conference's totals: each
// conference's DirectoryListFile (MakeDirList "Y") and the run's Bulletin
// (MakeBulletin "Y"). A sink whose option is not "Y" writes nothing. Each
// file is written to a temporary and put in place whole when it is
// complete: a run that stops before leaves the file as it was.
#pragma once

#include <optional>

#include "base/config.h"
#include "directory/output_sink.h"
#include "fsys/clock.h"
#include "fsys/file_system.h"
#include "fsys/text_writer.h"

namespace trelk {

// The DirectoryListFile of each conference, with its head.
class DirListSink final : public OutputSink {
 public:
  DirListSink(const FileSystem& fs, Clock& clock, const Configuration& config)
      : fs_(fs), clock_(clock), config_(config) {}

  void BeginConference(const ConferenceStart& conference) override;
  void EndDirectory(const DirectoryOutcome& outcome) override;
  void ConferenceTotals(const ConferenceStart& conference, const TallyEntry& running) override;
  void EndConference(const ConferenceStart& conference) override;

 private:
  const FileSystem& fs_;
  Clock& clock_;
  const Configuration& config_;
  std::optional<TextWriter> out_;
};

// The Bulletin: its head, then each conference's title, lines and totals.
class BulletinSink final : public OutputSink {
 public:
  BulletinSink(const FileSystem& fs, Clock& clock, const Configuration& config)
      : fs_(fs), clock_(clock), config_(config) {}

  void BeginRun() override;
  void EndRun() override;
  void BeginConference(const ConferenceStart& conference) override;
  void EndDirectory(const DirectoryOutcome& outcome) override;
  void ConferenceTotals(const ConferenceStart& conference, const TallyEntry& running) override;

 private:
  const FileSystem& fs_;
  Clock& clock_;
  const Configuration& config_;
  std::optional<TextWriter> out_;
};

}  // namespace trelk
