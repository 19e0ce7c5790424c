// The run's record (--summary, --stats) as one more output: each conference
// and directory as the pass hands it on, the run's figures, and the paths of
// the files the run writes (summary outputs without their size, and the
// run's own files without their host path: the run adds those at the end,
// and leaves out the parts that a complete run deletes again). It writes
// nothing itself. Memory grows by one entry per directory and per file
// written, and only while a summary is kept, unless the summary has a
// RunRecordStore: then each conference goes there as it ends, and every
// file written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/config.h"
#include "directory/output_sink.h"
#include "report/run_figures.h"
#include "report/run_record.h"

namespace trelk {

// What another output adds to the summary: figures it keeps of each
// directory (the new-files list's count, say) and the files it writes.
class RunRecordContributor {
 public:
  virtual ~RunRecordContributor() = default;
  // Called at each directory's end, after the other outputs' EndDirectory;
  // adds to entry.more (or sets other fields of the entry).
  virtual void AddFigures(const DirectoryOutcome& /*outcome*/,
                          RunRecordDirectory& /*entry*/) const {}
  // The DOS paths of the files it wrote, asked for at the run's end (after
  // its own EndRun).
  virtual std::vector<std::string> FilesWritten() const { return {}; }
  // Figures of the whole run, added to summary.more at the run's end (after
  // its own EndRun); a run that stops has none.
  virtual void AddRunFigures(RunRecord& /*summary*/) const {}
};

class RunRecordSink final : public OutputSink {
 public:
  // summary: the entries, the totals and the files written (null: not
  // kept); figures: the counts (null: not kept). Each directory's first page
  // is the one its outcome says it was indexed on.
  RunRecordSink(const Configuration& config, RunRecord* summary, RunFigures* figures)
      : config_(config), summary_(summary), figures_(figures) {}

  // An output that adds to the summary; this sink goes after it in the
  // run's list.
  void AddContributor(const RunRecordContributor* contributor) {
    contributors_.push_back(contributor);
  }

  void BeginRun() override;
  void EndRun() override;
  void BeginConference(const ConferenceStart& conference) override;
  CopiedLines* BeginCopy(const DirectoryOutcome& so_far) override;
  void EndDirectory(const DirectoryOutcome& outcome) override;
  void EndConference(const ConferenceStart& conference) override;

 private:
  // file: the host path the file was written by and its size then; null for
  // one looked up when the summary is completed. A file written again
  // keeps its place and takes its new size.
  void Wrote(std::string_view dos_path, const HostFile* file = nullptr);

  void LoseSummary(const Failure& failure);

  const Configuration& config_;
  RunRecord* summary_;
  RunFigures* figures_;
  std::vector<const RunRecordContributor*> contributors_;
  // The outputs by the hash of their DOS paths (each path is held once, in
  // its output): hash -> index in outputs.
  std::unordered_multimap<std::size_t, std::size_t> written_;
};

}  // namespace trelk
