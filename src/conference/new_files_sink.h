// The list of new files (NEWFILES.TXT, --new-files DAYS): every online file
// line whose date lies within the last DAYS days of the run's date, with the
// description lines that follow it, grouped under a heading per directory in
// the run's order. Its lines are picked out of the listing copy as it passes
// them on, and the list is written straight into the temporary that replaces
// NEWFILES.TXT at the run's end: the operator's NEWFILES.TKL, the head, the
// directories' lines, the closing box, NEWFILES.END. A run that stops leaves
// the old list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/calendar.h"
#include "base/config.h"
#include "conference/run_record_sink.h"
#include "directory/output_sink.h"
#include "fsys/clock.h"
#include "fsys/file_system.h"
#include "fsys/text_writer.h"
#include "report/new_files_window.h"

namespace trelk {

inline constexpr int kMinNewFilesDays = 1;
inline constexpr int kMaxNewFilesDays = 3650;

// What one directory gave the list.
struct NewFilesCount {
  std::int64_t files = 0;
  std::int64_t bytes = 0;  // the sizes as the tally reads and adds them
};

// For the run's summary it gives each directory whose lines it took its
// "new_files" and "new_bytes", and names NEWFILES.TXT among the files written.
class NewFilesSink final : public OutputSink, public RunRecordContributor, private CopiedLines {
 public:
  NewFilesSink(const FileSystem& fs, const Configuration& config, const ClockReading& run_start,
               int days);

  void BeginRun() override;
  void EndRun() override;
  void BeginConference(const ConferenceStart& conference) override;
  // Every directory whose lines a listing takes (not the private uploads).
  CopiedLines* BeginCopy(const DirectoryOutcome& so_far) override;
  void EndDirectory(const DirectoryOutcome& outcome) override;

  void AddFigures(const DirectoryOutcome& outcome, RunRecordDirectory& entry) const override;
  std::vector<std::string> FilesWritten() const override;
  // "new_files": the days it covers, its files and their bytes.
  void AddRunFigures(RunRecord& summary) const override;

  // The directory whose pass ended last (zero when its lines were not
  // copied), and the totals of the directories ended so far.
  const NewFilesCount& last_directory() const { return last_; }
  const NewFilesCount& total() const { return total_; }

 private:
  void FirstLine(std::string_view line) override { Take(line); }
  void Line(std::string_view line) override { Take(line); }
  void EndOfLines() override { taking_ = false; }
  void Take(std::string_view line);
  void Write(std::string_view line);

  const FileSystem& fs_;
  const Configuration& config_;
  const ClockReading run_start_;
  const NewFilesWindow window_;
  std::optional<TextWriter> out_;
  std::uint64_t unsent_ = 0;  // bytes written since the last write-back began

  std::string conference_name_;
  std::string description_;  // of the directory being copied
  bool copying_ = false;
  bool last_copied_ = false;  // the directory whose pass ended last gave its lines
  bool heading_written_ = false;
  bool taking_ = false;  // the last file line was new: its description lines follow it
  NewFilesCount directory_, last_, total_;
  int days_ = 0;
};

}  // namespace trelk
