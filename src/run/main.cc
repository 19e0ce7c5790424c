// trelk: the nightly file-listing run of a bulletin board.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/version.h"
#include "fsys/clock.h"
#include "fsys/disk.h"
#include "fsys/failure.h"
#include "fsys/host_file.h"
#include "fsys/interrupt.h"
#include "fsys/raw_file.h"
#include "fsys/run_user.h"
#include "fsys/scratch_disk.h"
#include "fsys/standard_descriptors.h"
#include "report/audit_report.h"
#include "run/abort_report.h"
#include "run/board_audit.h"
#include "run/board_check.h"
#include "run/command_line.h"
#include "run/dry_run.h"
#include "run/run.h"
#include "run/summary_file.h"
#include "run/version_text.h"
#include "screen/screen_output.h"
#include "screen/standard_streams.h"

int main(int argc, char** argv) {
  using namespace trelk;
  OpenClosedStandardStreams();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const CommandLine line = ParseCommandLine(args);
  if (!line.error.empty()) {
    std::fprintf(stderr, "trelk: %s (see trelk --help)\n", line.error.c_str());
    return kExitUsage;
  }
  if (line.help) {
    std::fputs(UsageText().c_str(), stdout);
    return FinishStandardStreams("trelk", kExitCompleted, kExitOutputFailed);
  }
  if (line.version) {
    std::fputs(VersionText("trelk").c_str(), stdout);
    return FinishStandardStreams("trelk", kExitCompleted, kExitOutputFailed);
  }

  // Before anything of the board is opened: a run started as root works as
  // the board's own user.
  RunUser user;
  if (const std::string problem =
          BecomeRunUser(line.board.empty() ? "." : line.board, line.user, &user);
      !problem.empty()) {
    std::fprintf(stderr, "trelk: %s; nothing was touched\n", problem.c_str());
    return kExitAborted;
  }
  PosixDisk disk;
  RunOptions options{line.drives, line.tail};
  options.stats = line.stats;
  options.user = user;
  options.new_files_days = line.new_files_days;
  // A relative summary path is the caller's, from where trelk was started,
  // also with --board.
  options.summary_path = line.summary;
  if (!line.summary.empty() && line.summary.front() != '/') {
    std::string here;
    if (disk.CurrentDirectory(&here) == 0) options.summary_path = here + "/" + line.summary;
  }
  std::string files_in = line.files_in;
  if (!files_in.empty() && files_in.front() != '/') {
    std::string here;
    if (disk.CurrentDirectory(&here) == 0) files_in = here + "/" + files_in;
  }
  // The run works as if started in the board's directory: relative record
  // paths, the lock and the current drive all start there.
  if (!line.board.empty()) {
    if (const int err = disk.ChangeDirectory(line.board); err != 0) {
      std::fprintf(stderr, "trelk: the board directory %s cannot be entered: %s\n",
                   line.board.c_str(), std::strerror(err));
      return kExitUsage;
    }
  }
  if (line.check) {
    const auto problems = CheckBoard(options, disk);
    for (const std::string& problem : problems)
      std::fprintf(stderr, "trelk: %s\n", problem.c_str());
    return FinishStandardStreams("trelk", problems.empty() ? kExitCompleted : kExitAborted,
                                 kExitOutputFailed);
  }
  // A summary that could not be put in place would be known only after the
  // whole run: its folder is tried first, as the board's user.
  if (!options.summary_path.empty()) {
    try {
      CheckRunSummaryPlace(disk, options.summary_path);
    } catch (const Failure& failure) {
      std::fprintf(stderr, "trelk: the summary %s cannot be written: %s; nothing was touched\n",
                   options.summary_path.c_str(), FailureReason(failure).c_str());
      return kExitUsage;
    }
  }
  if (line.audit) {
    BoardAudit audit;
    try {
      audit = AuditBoard(options, disk, files_in);
    } catch (const Failure& failure) {
      std::fprintf(stderr, "trelk: cannot read the board: %s\n", FailureReason(failure).c_str());
      return kExitAborted;
    }
    if (!audit.files_in_error.empty()) {
      std::fprintf(stderr, "trelk: %s\n", audit.files_in_error.c_str());
      return kExitUsage;
    }
    const std::string text = AuditText(audit.directories);
    std::fputs(text.c_str(), stdout);
    const AuditCounts counts = CountAudit(audit.directories);
    const bool matches = counts.not_on_disk + counts.not_listed + counts.size_differs +
                             counts.date_differs + counts.listed_elsewhere +
                             counts.kept_elsewhere ==
                         0;
    const int status = matches ? kExitCompleted : kExitAborted;
    if (!options.summary_path.empty()) {
      try {
        ReplaceWholeFile(disk, options.summary_path, AuditRecordJson(audit.directories, status),
                         WholeFileReplacement::AtALink::kReplace);
      } catch (const Failure& failure) {
        std::fprintf(stderr, "trelk: the summary %s could not be written: %s\n",
                     options.summary_path.c_str(), FailureReason(failure).c_str());
        return kExitAborted;
      }
    }
    return FinishStandardStreams("trelk", status, kExitOutputFailed);
  }
  if (line.dry_run) {
    // The writes go to a scratch folder outside the board, the user's own.
    const char* tmp = std::getenv("TMPDIR");
    std::string scratch;
    if (const int err = MakeScratchFolder(tmp != nullptr ? tmp : "", &scratch); err != 0) {
      std::fprintf(stderr, "trelk: no scratch folder for the dry run: %s\n", std::strerror(err));
      return kExitAborted;
    }
    SystemClock clock;
    InstallInterruptHandlers();
    ScreenOptions screen_options;
    screen_options.quiet = true;  // the list of changes is what it prints
    auto output = MakeScreenOutput(screen_options, clock);
    std::string notice;
    DryRunOutcome outcome;
    try {
      outcome = DryRunBoard(options, disk, clock, *output, scratch, &notice);
    } catch (const Failure& failure) {
      notice = "trelk: the summary " + options.summary_path +
               " could not be written: " + FailureReason(failure);
      outcome.status = kExitAborted;
    }
    try {
      RemoveTree(disk, scratch);
    } catch (const Failure&) {
    }
    if (!notice.empty()) std::fprintf(stderr, "%s\n", notice.c_str());
    if (outcome.status != kExitLocked) std::fputs(DryRunText(outcome.changes).c_str(), stdout);
    return FinishStandardStreams("trelk", outcome.status, kExitOutputFailed,
                                 output->FinishErrors());
  }
  SystemClock clock;
  InstallInterruptHandlers();
  ScreenOptions screen_options;
  screen_options.quiet = line.quiet;
  auto output = MakeScreenOutput(screen_options, clock);
  std::string notice;
  const int status = RunBoard(options, disk, clock, *output, &notice);
  if (!notice.empty()) std::fprintf(stderr, "%s\n", notice.c_str());
  return FinishStandardStreams("trelk", status, kExitOutputFailed, output->FinishErrors());
}
