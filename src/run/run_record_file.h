// The file of --summary: the run's record completed with how the run ended,
// written over the old file as a whole (its text made as it is written).
#pragma once

#include <string>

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
