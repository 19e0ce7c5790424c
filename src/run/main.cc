// trelk: the nightly file-listing run of a bulletin board.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/version.h"
#include "fsys/clock.h"
#include "fsys/disk.h"
#include "fsys/failure.h"
#include "fsys/heap_settings.h"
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
#include "run/run_record_file.h"
#include "run/version_text.h"
#include "screen/colour_choice.h"
#include "screen/screen_output.h"
#include "screen/standard_streams.h"

namespace {

// An environment variable's value; empty when it is not set.
std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace trelk;
  OpenClosedStandardStreams();
  IgnoreBrokenPipes();
  KeepLargeBlocksApart();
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
  options.ascii_boxes = line.ascii_boxes;
  options.failure_log_line = !IsTerminal(STDERR_FILENO);
  // A relative summary path is the caller's, from where trelk was started,
  // also with --board.
  // "-" is standard output: the summary alone goes there, and the closing
  // line (with --stats, its figures) goes to stderr.
  const bool summary_to_stdout = line.summary == "-";
  if (summary_to_stdout) options.summary_fd = STDOUT_FILENO;
  if (!summary_to_stdout) options.summary_path = line.summary;
  if (!summary_to_stdout && !line.summary.empty() && line.summary.front() != '/') {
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
      CheckRunRecordPlace(disk, options.summary_path);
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
    // With "--summary -" the record alone goes to stdout, the findings to stderr.
    const std::string text = AuditText(audit.directories);
    std::fputs(text.c_str(), summary_to_stdout ? stderr : stdout);
    const AuditCounts counts = CountAudit(audit.directories);
    const bool matches = counts.not_on_disk + counts.not_listed + counts.size_differs +
                             counts.date_differs + counts.listed_elsewhere +
                             counts.kept_elsewhere ==
                         0;
    const int status = matches ? kExitCompleted : kExitAborted;
    if (summary_to_stdout) {
      std::fputs(AuditRecordJson(audit.directories, status).c_str(), stdout);
    } else if (!options.summary_path.empty()) {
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
    // With "--summary -" the record (with its changes) is made in a folder of
    // its own and then goes to stdout alone; the list of changes to stderr.
    RunOptions dry_options = options;
    std::string record_folder;
    if (summary_to_stdout) {
      if (const int err = MakeScratchFolder(tmp != nullptr ? tmp : "", &record_folder); err != 0) {
        std::fprintf(stderr, "trelk: no scratch folder for the dry run: %s\n", std::strerror(err));
        RemoveTree(disk, scratch);
        return kExitAborted;
      }
      dry_options.summary_fd = -1;
      dry_options.summary_path = record_folder + "/run.json";
    }
    SystemClock clock;
    InstallInterruptHandlers();
    ScreenOptions screen_options;
    screen_options.quiet = true;  // the list of changes is what it prints
    auto output = MakeScreenOutput(screen_options, clock);
    std::string notice;
    DryRunOutcome outcome;
    try {
      outcome = DryRunBoard(dry_options, disk, clock, *output, scratch, &notice);
    } catch (const Failure& failure) {
      notice = "trelk: the summary " +
               (summary_to_stdout ? std::string("for standard output") : options.summary_path) +
               " could not be written: " + FailureReason(failure);
      outcome.status = kExitAborted;
    }
    StreamErrors errors = output->FinishErrors();
    if (summary_to_stdout) {
      try {
        WriteStandardOutput(ReadWholeFile(disk, dry_options.summary_path), &errors.out);
      } catch (const Failure&) {
        // No record was made (another run holds the lock); nothing goes to stdout.
      }
    }
    for (const std::string& folder : {scratch, record_folder}) {
      try {
        if (!folder.empty()) RemoveTree(disk, folder);
      } catch (const Failure&) {
      }
    }
    if (!notice.empty()) std::fprintf(stderr, "%s\n", notice.c_str());
    if (outcome.status != kExitLocked) {
      std::fputs(DryRunText(outcome.changes).c_str(), summary_to_stdout ? stderr : stdout);
    }
    return FinishStandardStreams("trelk", outcome.status, kExitOutputFailed, errors);
  }
  SystemClock clock;
  InstallInterruptHandlers();
  // Root kept because the board is root's, not by --user: only on a tree
  // that no other user can write (the run examines it from its plan, before
  // its lock; a signal meanwhile stops the run as it begins).
  options.check_tree_for_root = user.root && line.user.empty();
  options.read_ahead = true;  // the real disk reads from any thread
  ScreenOptions screen_options;
  screen_options.quiet = line.quiet;
  // The terminal's wishes: NO_COLOR draws the status screen without colour,
  // TERM=dumb not at all. With the summary on stdout nothing else may go
  // there: no status screen, and the closing line on stderr.
  const ScreenDrawing drawing = ChooseScreenDrawing(
      {Environment("NO_COLOR"), Environment("CLICOLOR_FORCE"), Environment("TERM")});
  screen_options.force_plain = summary_to_stdout || drawing == ScreenDrawing::kPlain;
  screen_options.colours = drawing == ScreenDrawing::kColours;
  auto output = summary_to_stdout
                    ? MakeScreenOutput(screen_options, clock, STDERR_FILENO, STDERR_FILENO)
                    : MakeScreenOutput(screen_options, clock);
  std::string notice;
  const int status = RunBoard(options, disk, clock, *output, &notice);
  if (!notice.empty()) {
    if (InterruptSignal() != 0) {
      WriteWithin(2, notice + "\n", 300);  // stderr, never held up by the terminal
    } else {
      std::fprintf(stderr, "%s\n", notice.c_str());
    }
  }
  StreamErrors errors = output->FinishErrors();
  if (summary_to_stdout && errors.out != 0) {
    // The closing line went to stderr.
    errors.err = errors.out;
    errors.out = 0;
  }
  return FinishStandardStreams("trelk", status, kExitOutputFailed, errors);
}
