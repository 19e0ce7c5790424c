// The file of --summary: the run's record completed with how the run ended,
// written over the old file as a whole (its text made as it is written).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "directory/packed_records.h"
#include "fsys/disk.h"
#include "fsys/failure.h"
#include "fsys/file_system.h"
#include "report/run_record.h"

namespace trelk {

// How the run ended. failure is null for a complete run (and for a stop
// without a Failure, such as running out of memory: then only code tells).
struct RunEnding {
  int exit_status = 0;
  bool aborted = false;  // through the abort report
  int code = 0;          // the report's failure code
  const Failure* failure = nullptr;
  ClockReading finished;
  double seconds = 0;
};

// Adds the ending, the host path of each listing and file written that the
// run did not open or write by one (a listing that was not there, the files
// of the whole run), and each file's size as it is now; a file that is no
// longer there (a part the run deleted after joining it) is left out. Looks
// names up but never fails: a name that does not resolve is given without a
// host path.
void CompleteRunRecord(RunRecord& summary, const FileSystem& fs, const RunEnding& ending);

// The store of a summary written to a file (RunRecord::store): two work
// files beside it, ".<name>.trelk-spool-" and eight hex digits, created as
// the record's temporary is (a name of its own, exclusively) and unlinked as
// soon as they are open, so that none is left whichever way the run ends.
// One takes each conference's text as it ends (a listing the run did not
// open as a mark with its DOS path, looked up when the record is written);
// the other each output's entry, in the order first written. Memory holds
// the totals, a buffer for each file, and for each output a few bytes: the
// hash of its DOS path and its number (a path whose hash was seen before is
// read back to tell a path written again from another one).
class RunRecordSpool final : public RunRecordStore {
 public:
  // Throws the Failure of a work file that cannot be made or written.
  RunRecordSpool(Disk& disk, const FileSystem& fs, const std::string& host_path);
  ~RunRecordSpool() override;
  RunRecordSpool(const RunRecordSpool&) = delete;
  RunRecordSpool& operator=(const RunRecordSpool&) = delete;

  void PutConference(const RunRecordConference& conference) override;
  void PutOutput(const std::string& dos_path, const std::string* host_path,
                 std::int64_t size) override;
  const RunRecordTotals& totals() const override { return totals_; }
  void Completed(bool stopped) override { stopped_ = stopped; }
  bool WriteConferences(RunRecordText& out) override;
  bool WriteOutputs(RunRecordText& out) override;

  // The bytes held in memory for the outputs seen (their index, the places
  // of every kPlaceEvery-th, the ones written again).
  std::size_t bytes() const;

  class WorkFile;

 private:
  using Seen = HashedNumber;  // an output's DOS path by its hash
  struct Again {              // what an output written again was written as last
    std::string host_path;
    std::int64_t size = 0;
  };
  static constexpr std::uint32_t kPlaceEvery = 64;

  // The output numbered number, read back from its file.
  RunRecordOutput ReadOutput(std::uint32_t number);
  std::optional<std::string> HostOf(const std::string& dos_path);
  [[noreturn]] void Broken() const;

  const FileSystem& fs_;
  std::string host_path_;
  std::unique_ptr<WorkFile> conferences_, outputs_;
  RunRecordTotals totals_;
  std::uint32_t conference_count_ = 0;
  std::uint32_t output_count_ = 0;
  PackedRecords<Seen> seen_;
  // Outputs whose hash is another's too, by hash (a handful in a run).
  std::unordered_multimap<std::uint32_t, std::uint32_t> shared_hashes_;
  std::vector<std::uint64_t> places_;  // where every kPlaceEvery-th output begins
  std::unordered_map<std::uint32_t, Again> again_;
  std::unordered_map<std::string, std::optional<std::string>> hosts_;  // the last names looked up
  bool stopped_ = false;
  bool broken_ = false;  // a write failed: the record cannot be written whole
};

// Writes the summary's JSON to host_path through a temporary beside it, a
// block at a time, synced and renamed over it. Throws Failure when it cannot
// (the temporary removed, the old file as it was). Like every output of the
// run it is never written through a link: a link, FIFO or the like at the
// name is replaced by the file.
void WriteRunRecord(Disk& disk, const std::string& host_path, const RunRecord& summary);

// Whether the summary can be put at host_path, tried before the run begins:
// the temporary it goes to is made beside it and removed again. Throws the
// Failure of a folder that is missing or cannot be written, or of a
// directory at the name.
void CheckRunRecordPlace(Disk& disk, const std::string& host_path);

// Writes the summary's JSON to an open descriptor (standard output, for
// "--summary -") in blocks of 64 KiB; what, names the descriptor in the
// Failure thrown when a write fails.
void WriteRunRecordTo(Disk& disk, int fd, const std::string& what, const RunRecord& summary);

}  // namespace trelk
