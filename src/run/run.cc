#include "run/run.h"

#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "base/names.h"
#include "base/version.h"
#include "conference/conference_pass.h"
#include "conference/listing_sink.h"
#include "conference/new_files_sink.h"
#include "conference/run_record_sink.h"
#include "conference/summary_line_sinks.h"
#include "directory/header_placement.h"
#include "directory/listing_read_ahead.h"
#include "directory/output_sink.h"
#include "fsys/failure.h"
#include "fsys/heap_settings.h"
#include "fsys/helpers.h"
#include "fsys/record_file.h"
#include "plan/board_plan.h"
#include "plan/output_check.h"
#include "plan/own_listings_check.h"
#include "plan/records.h"
#include "run/abort_report.h"
#include "run/command_line.h"
#include "run/root_tree_check.h"
#include "run/run_record_file.h"
#include "screen/status_screen.h"

namespace trelk {

namespace {

StartStamp StartStampOf(const ClockReading& now) {
  return StartStamp{now.hour * 3600 + now.minute * 60 + now.second, now.day, now.month, now.year};
}

// Holds the board's lock for the length of the run.
class BoardLock {
 public:
  BoardLock(Disk& disk) : disk_(disk) {}
  ~BoardLock() {
    if (fd_ >= 0) disk_.Close(fd_);
  }
  BoardLock(const BoardLock&) = delete;
  BoardLock& operator=(const BoardLock&) = delete;

  // false when another run holds it; other failures throw.
  bool Take(const FileSystem& fs) {
    const std::string host = fs.HostPath(names::kLockFile);
    const int err = disk_.LockFile(host, &fd_);
    if (err == EWOULDBLOCK || err == EAGAIN) return false;
    if (err != 0) fs.Fail(err, "lock the board", names::kLockFile, host);
    return true;
  }

 private:
  Disk& disk_;
  int fd_ = -1;
};

// The report's reason for a configuration file that is missing or empty;
// its code stays 0.
Failure WhyNoConfiguration(const FileSystem& fs, const std::string& name) {
  FileInfo info;
  std::string host;
  const int err = OpenForReadingError(fs, name, &info, &host);
  return Failure(kNoFailure, err != 0 ? "" : "is empty", name, host, err);
}

// How many directories' plans are let go of between two returns of the
// heap's free pages to the host: each return walks the heap once (well under
// a thousandth of a run of 50,000 directories at this rate), and the fewer
// the directories between, the less of the plan's pages the run's own state
// finds still held (2,048: about 0.6 MiB more at the peak of that run).
constexpr std::size_t kReleasedBetweenReturns = 64;

// Where "--summary -" writes, as messages name it.
constexpr char kSummaryStream[] = "standard output";

// What --summary and --stats keep of a run; the sink fills them as the run
// goes, and they outlive it to be written after the abort report too.
struct KeptRecords {
  bool summary_kept = false;
  bool figures_kept = false;
  RunRecord summary;
  RunFigures figures;
  std::int64_t start_ms = 0;
  // A summary written to a file: where its work files go, beside it, and
  // they, once made (the record's store).
  std::string spool_beside;
  std::unique_ptr<RunRecordSpool> spool;
};

// The run's local moment, as the StartStamp holds it.
ClockReading StartReading(const StartStamp& start) {
  ClockReading reading;
  reading.year = start.year;
  reading.month = start.month;
  reading.day = start.day;
  reading.hour = start.seconds / 3600;
  reading.minute = start.seconds / 60 % 60;
  reading.second = start.seconds % 60;
  return reading;
}

// One more line for stderr after the run.
void AddNotice(std::string* notice, const std::string& line) {
  if (notice == nullptr) return;
  if (!notice->empty()) *notice += '\n';
  *notice += line;
}

// What the plan of this run is read from.
PlanInputs InputsOf(const RunContext& ctx, const std::string& summary_path) {
  PlanInputs inputs;
  inputs.config_file_name = ctx.config_file_name;
  inputs.selection_file_name = ctx.selection_file_name;
  inputs.new_files_list = ctx.new_files_days > 0;
  inputs.summary_host_path = summary_path;
  return inputs;
}

// Steps 6 to 13 of a run whose configuration file is present. early: the
// plan read before the lock, when it still holds.
void RunSelectedConferences(RunContext& ctx, ScreenOutput& output, KeptRecords& record,
                            const std::string& summary_path, std::string* notice,
                            std::optional<BoardPlan> early) {
  const FileSystem& fs = ctx.fs;
  output.Begin();
  ctx.screen.ShowTitleScreen();
  std::int64_t config_size = 0;
  ctx.config = ReadConfiguration(fs, ctx.config_file_name, &config_size);
  if (const std::string finding = ShortRecordFinding(ctx.config_file_name, config_size);
      !finding.empty()) {
    AddNotice(notice, "trelk: " + finding);
  }
  ctx.config.boxes = ctx.boxes;
  const Configuration& config = ctx.config;
  const bool new_files = ctx.new_files_days > 0;
  // The board read once; what it says would fail or overwrite a file the
  // run reads stops the run here, before anything is written.
  BoardPlan plan =
      early ? std::move(*early) : ReadBoardPlan(fs, config, InputsOf(ctx, summary_path));
  plan.config.boxes = config.boxes;
  CheckRecordsRead(plan);
  CheckOwnListings(plan);
  if (std::optional<OutputCollision> collision = FindOutputOverInput(plan)) {
    // The summary would replace a file the run reads: not written either.
    if (collision->summary) record.summary_kept = false;
    throw collision->failure;
  }
  if (const std::optional<PlannedStop> stop = FirstPlannedStop(plan); stop && stop->early) {
    throw stop->failure;
  }

  // The outputs, in the order each event reaches them. A conference creates
  // its DirectoryListFile, then writes its Bulletin title, then opens its
  // listing's body and index: a DirectoryListFile that cannot be created
  // stops the run before the conference has written anything.
  DirListSink dir_list(fs, ctx.clock, config);
  BulletinSink bulletin(fs, ctx.clock, config);
  ListingSink listing(fs, config);
  std::vector<OutputSink*> outputs = {&dir_list, &bulletin, &listing};
  std::optional<NewFilesSink> new_files_list;
  if (new_files) {
    outputs.push_back(
        &new_files_list.emplace(fs, config, StartReading(ctx.start), ctx.new_files_days));
  }
  // The record goes last: it notes what the others have written. A summary
  // to a file keeps the conferences ended and the files written in its work
  // files, not in memory. Its folder was tried before the run; one that
  // fails now (removed meanwhile, say) leaves the record in memory, and the
  // summary's own write at the end tells the failure, as it would have.
  if (record.summary_kept && !record.spool_beside.empty()) {
    try {
      record.spool = std::make_unique<RunRecordSpool>(fs.disk(), fs, record.spool_beside);
      record.summary.store = record.spool.get();
    } catch (const Failure&) {
      record.spool.reset();
    }
  }
  RunRecordSink run_record(config, record.summary_kept ? &record.summary : nullptr,
                           record.figures_kept ? &record.figures : nullptr);
  if (new_files_list) run_record.AddContributor(&*new_files_list);
  if (record.summary_kept || record.figures_kept) outputs.push_back(&run_record);
  OutputSinks sinks(std::move(outputs));
  sinks.BeginRun();

  {
    // The run only reads these: a missing one is created empty, an existing
    // one is opened for reading only. Their records are the plan's.
    const auto open = [&](const PlannedFile& file, std::string_view name, std::size_t size) {
      return file.resolved() ? RecordFile(fs, name, file.host_path, size, true)
                             : RecordFile(fs, name, size, true);
    };
    RecordFile conference_table = open(plan.table, names::kConferenceTable, kConferenceRecordSize);
    RecordFile selection_file = open(plan.selection, ctx.selection_file_name, 1);
    if (plan.tables_failure) throw *plan.tables_failure;
    // A conference's plan is let go of once it is passed, and the pages it
    // held given back now and then: the run's own state grows as the plan
    // shrinks, in blocks of other sizes, which the plan's would not serve.
    std::size_t released = 0;
    while (!plan.conferences.empty() && plan.conferences.front().number <= plan.selected) {
      const ConferencePlan& conference = plan.conferences.front();
      if (conference.passed()) RunConferencePass(ctx, sinks, conference);
      released += conference.directories.size() + 1;
      plan.conferences.pop_front();
      if (released >= kReleasedBetweenReturns) {
        ReturnFreePages();
        released = 0;
      }
    }
    conference_table.Close();
    selection_file.Close();
  }
  // The rest of the plan (the records past the selection) goes before the joins.
  plan.conferences.clear();
  ReturnFreePages();

  // The last rewritten listings go to the disk while the master listing is joined.
  fs.BeginWaitingSyncs();
  sinks.EndRun();
  fs.FinishWaitingReplacements();
}

}  // namespace

Configuration ReadConfiguration(const FileSystem& fs, std::string_view config_file_name,
                                std::int64_t* file_size) {
  RecordFile file(fs, config_file_name, kConfigRecordSize, false);
  if (file_size != nullptr) *file_size = file.FileLength();
  const std::string record = file.Read(1);
  file.Close();
  return DecodeConfigRecord(record);
}

int RunBoard(const RunOptions& options, Disk& disk, Clock& clock, ScreenOutput& output,
             std::string* notice) {
  std::string start_directory;
  const int directory_error = disk.CurrentDirectory(&start_directory);
  if (directory_error != 0) start_directory = ".";
  FileSystem fs(disk, options.drives, start_directory);
  StatusScreen screen(&output);
  RunContext ctx(fs, clock, screen);
  // Before any listing is opened: a listing's times tell it unchanged only
  // where it last changed before this moment.
  if (std::int64_t seconds = 0, nanoseconds = 0; disk.ReadFileClock(&seconds, &nanoseconds)) {
    ctx.counts.SetRunBegan(seconds, nanoseconds);
  }
  BoardLock lock(disk);
  // Ended before the lock is given back: no listing is read after it.
  std::optional<ListingReadAhead> read_ahead;
  if (options.read_ahead) ctx.read_ahead = &read_ahead.emplace(fs);
  struct ReadAheadCount {
    const std::optional<ListingReadAhead>& read_ahead;
    int* out;
    ~ReadAheadCount() {
      if (out != nullptr) *out = read_ahead ? read_ahead->taken() : 0;
    }
  } read_ahead_count{read_ahead, options.listings_read_ahead};
  struct LookupCount {
    const FileSystem& fs;
    std::uint64_t* out;
    ~LookupCount() {
      if (out != nullptr) *out = fs.lookups();
    }
  } lookup_count{fs, options.lookups};

  // Rewritten listings wait to be put in place a batch at a time; a run that
  // stops still puts in place those it finished.
  fs.DeferReplacements(true);

  KeptRecords record;
  record.summary_kept = !options.summary_path.empty() || options.summary_fd >= 0;
  record.figures_kept = options.stats;
  if (record.summary_kept && options.summary_fd < 0) record.spool_beside = options.summary_path;
  if (options.user) {
    record.summary.user =
        RunRecordUser{options.user->name, options.user->uid, options.user->switched};
  }
  // The run's end in the record, and the summary written. Throws Failure.
  const auto finish_record = [&](int exit_status, bool aborted, int code, const Failure* failure) {
    RunEnding ending;
    ending.exit_status = exit_status;
    ending.aborted = aborted;
    ending.code = code;
    ending.failure = failure;
    ending.finished = clock.Now();
    ending.seconds = static_cast<double>(clock.MonotonicMilliseconds() - record.start_ms) / 1000.0;
    record.figures.seconds = ending.seconds;
    if (!record.summary_kept) return;
    if (record.summary.store_failure) throw *record.summary.store_failure;
    CompleteRunRecord(record.summary, fs, ending);
    if (options.summary_fd >= 0) {
      WriteRunRecordTo(disk, options.summary_fd, kSummaryStream, record.summary);
    } else {
      WriteRunRecord(disk, options.summary_path, record.summary);
    }
  };

  const auto report = [&](int code, const Failure* failure) {
    fs.FinishWaitingReplacementsQuietly();
    // The summary says how the run stopped; one that cannot be written
    // leaves the report as it is and is said apart.
    const auto unwritten = [&](const std::string& why) {
      AddNotice(notice, options.summary_fd >= 0
                            ? std::string("trelk: the summary could not be written to ") +
                                  kSummaryStream + ": " + why
                            : "trelk: the summary " + options.summary_path +
                                  " could not be written: " + why);
    };
    try {
      finish_record(kExitAborted, true, code, failure);
    } catch (const Failure& e) {
      unwritten(FailureReason(e));
    } catch (const std::exception& e) {
      unwritten(e.what());
    }
    std::vector<std::string> after;
    if (options.failure_log_line) after.push_back(FailureLogLine(code, failure));
    screen.ShowAbortReport(AbortReportLines(ctx, code, failure), after);
    return kExitAborted;
  };

  try {
    const ClockReading started = clock.Now();
    record.start_ms = clock.MonotonicMilliseconds();
    record.summary.started = started;
    ctx.start = StartStampOf(started);
    ctx.new_files_days = options.new_files_days;
    if (options.ascii_boxes) ctx.boxes = kAsciiBoxes;
    const RunFileNames names = DeriveFileNames(options.tail);
    ctx.command_suffix = names.command_suffix;
    ctx.config_file_name = names.config_file_name;
    ctx.selection_file_name = names.selection_file_name;
    record.summary.configuration = ctx.config_file_name;

    // A run that stays root reads its plan first and examines the tree it
    // names, before it takes the lock (which makes a file) or shows a thing.
    std::optional<BoardPlan> early;
    if (options.check_tree_for_root) {
      try {
        if (ProbeFile(fs, ctx.config_file_name) == FileProbe::kWithContent) {
          Configuration config = ReadConfiguration(fs, ctx.config_file_name);
          config.boxes = ctx.boxes;
          early = ReadBoardPlan(fs, config, InputsOf(ctx, options.summary_path));
        }
      } catch (const Failure&) {
        // The run meets the same failure where it reads the configuration.
      }
      if (const std::string problem = CheckTreeForRoot(
              early ? &*early : nullptr, options.summary_path, start_directory, directory_error);
          !problem.empty()) {
        AddNotice(notice, "trelk: " + problem);
        return kExitAborted;
      }
    }

    if (ProbeFile(fs, ctx.config_file_name) != FileProbe::kWithContent) {
      if (std::string host; IsSpecialFile(fs, ctx.config_file_name, &host)) {
        throw Failure(kPathFileAccessError, "open for reading", ctx.config_file_name, host,
                      kNotRegularFile);
      }
      const Failure why = WhyNoConfiguration(fs, ctx.config_file_name);
      return report(kNoFailure, &why);
    }
    if (!lock.Take(fs)) {
      if (notice != nullptr) {
        *notice = "trelk: another run is working on this board (" + std::string(names::kLockFile) +
                  " is locked); nothing was touched";
      }
      return kExitLocked;
    }
    if (early && !PlanStillHolds(fs, *early)) early.reset();
    RunSelectedConferences(ctx, output, record, options.summary_path, notice, std::move(early));
    finish_record(kExitCompleted, false, kNoFailure, nullptr);
    std::vector<std::string> after;
    if (record.figures_kept) after.push_back(RunFiguresLine(record.figures));
    ctx.screen.ShowClosingScreen(kVersionText, after);
    return kExitCompleted;
  } catch (const Failure& failure) {
    return report(failure.code(), &failure);
  } catch (const std::bad_alloc&) {
    return report(kOutOfMemory, nullptr);
  } catch (const std::length_error&) {
    return report(kOutOfStringSpace, nullptr);
  } catch (const std::exception& e) {
    const Failure failure(kIllegalFunctionCall, e.what());
    return report(failure.code(), &failure);
  }
}

}  // namespace trelk
