// The run's record for monitoring: what each conference and directory came
// to, the totals, the files written, how the run ended; as one JSON object.
// Board text (names, descriptions, DOS paths) is held as the board's code
// page 437 bytes and given as UTF-8 strings.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/tallies.h"
#include "fsys/clock.h"
#include "fsys/failure.h"

namespace trelk {

struct RunRecordFigures {
  std::int64_t files = 0;
  std::int64_t bytes = 0;
};

// Files, bytes and kilobytes as the Bulletin's totals add them up: the
// kilobytes are each directory's bytes divided by 1024, rounded down, summed.
struct RunRecordTotal {
  std::int64_t files = 0;
  std::int64_t bytes = 0;
  std::int64_t kilobytes = 0;
};

struct RunRecordTotals {
  RunRecordTotal online, deleted, offline;

  // One directory's entries online, deleted and off-line.
  void Add(const Tallies& tallies);
  void Add(const RunRecordTotals& other);
};

struct RunRecordDirectory {
  int number = 0;                           // 1 up; 1000 and 1001 for the uploads
  std::string description;                  // trailing blanks removed
  std::string listing;                      // DOS path, trailing blanks removed
  std::optional<std::string> listing_host;  // host path, when it resolves
  // listing_host is the path the run opened the listing by; else (a listing
  // that was not there) it is looked up when the summary is completed.
  bool listing_opened = false;
  std::string header;  // DOS path of its HeaderFile
  // "missing", "empty", "counted" or "already_handled".
  std::string state;
  bool rewritten = false;             // the include line was written
  std::optional<std::string> backup;  // DOS path of the .BAK that stays
  RunRecordFigures online, deleted, offline;
  std::int64_t lines_copied = 0;           // from the first file line on
  std::optional<std::int64_t> first_page;  // the page its index line names
  // Whole-number figures that other outputs keep of the directory (a count
  // of its new files, say), each under its own key, in order.
  std::vector<std::pair<std::string, std::int64_t>> more;
};

struct RunRecordConference {
  int number = 0;
  std::string name;  // trailing blanks removed
  char flag = 'X';   // as the run treated it
  std::vector<RunRecordDirectory> directories;
  // Over the directories the Bulletin's totals count (the listed ones and
  // the recent uploads, each handled for the first time in this run).
  RunRecordTotals totals;
};

struct RunRecordFailure {
  int code = 0;
  std::string message;  // what failed and why, as the abort report says it
  std::string dos_path;
  std::string host_path;
};

struct RunRecordOutput {
  std::string dos_path;
  std::string host_path;  // as the run wrote it; empty: looked up when completed
  std::int64_t size = 0;
  // host_path and size are the file as the run left it; else the file is
  // looked at when the summary is completed.
  bool as_written = false;
};

// The user the run worked as, and whether root was given up for it.
struct RunRecordUser {
  std::string name;
  std::uint32_t uid = 0;
  bool switched = false;
};

// "1994-03-07T21:05:09+01:00": the reading's local time and its offset.
std::string IsoText(const ClockReading& moment);

// Whole-number figures of the run as a whole that another output keeps (the
// list of new files' totals), given as an object under key.
struct RunRecordSection {
  std::string key;
  std::vector<std::pair<std::string, std::int64_t>> figures;
};

// Where a record kept out of memory (--summary to a file) has put what the
// run finished: each conference once it ended, and every output the run
// wrote (each DOS path once, in the order first written, with what it was
// written as last). WriteRunRecordJson takes them from it, in order, before
// what the record still holds.
class RunRecordText;
class RunRecordStore {
 public:
  virtual ~RunRecordStore() = default;
  // A conference that has ended, with its directories; the store keeps its
  // text and its totals.
  virtual void PutConference(const RunRecordConference& conference) = 0;
  // An output written (dos_path without trailing blanks, not empty); host
  // path and size when the run wrote it by one (host_path null: looked up
  // when the record is completed). A path put again keeps its place and
  // takes the host path and size it was given last.
  virtual void PutOutput(const std::string& dos_path, const std::string* host_path,
                         std::int64_t size) = 0;
  // The totals of the conferences put away.
  virtual const RunRecordTotals& totals() const = 0;
  // How the run ended, before the record is written: after a stop each
  // output is looked at again, as CompleteRunRecord does.
  virtual void Completed(bool stopped) = 0;
  // The elements of "conferences" and of "outputs" put away, laid out as
  // WriteRunRecordJson lays them out; false when there are none.
  virtual bool WriteConferences(RunRecordText& out) = 0;
  virtual bool WriteOutputs(RunRecordText& out) = 0;
};

// The layout of the record, "schema" in its text; a change that a reader of
// the last layout would misread takes the next number.
inline constexpr int kRunRecordSchema = 1;

struct RunRecord {
  ClockReading started, finished;
  double seconds = 0;
  int exit_status = 0;
  std::optional<RunRecordFailure> failure;
  std::string configuration;  // the configuration file's name
  // MakeBulletin and the other options, once the configuration was read.
  std::vector<std::pair<std::string, bool>> options;
  std::optional<RunRecordUser> user;  // left out of the text when not known
  std::vector<RunRecordConference> conferences;
  RunRecordTotals totals;
  std::vector<RunRecordSection> more;  // each after totals, in order
  // A deque: grown an entry at a time without the vector's doubling, which
  // at 50,000 directories held the files' entries twice for a moment.
  std::deque<RunRecordOutput> outputs;
  // Not null: the ended conferences and every output are put there, not in
  // conferences and outputs (which then hold only a conference the run
  // stopped in).
  RunRecordStore* store = nullptr;
  // Why the store failed, if it did (a full disk beside the summary): the
  // run goes on without its record, and the summary's write says why.
  std::optional<Failure> store_failure;
};

// Where the JSON text goes, a piece at a time.
class RunRecordText {
 public:
  virtual ~RunRecordText() = default;
  virtual void Write(std::string_view piece) = 0;
  // In a conference put away: the value of "listing_host" for a listing the
  // run did not open, looked up only when the record is completed.
  virtual void LaterHostOf(const std::string& /*listing*/) { Write("null"); }
};

// The JSON text, indented by two (as nlohmann's dump(2) lays it out), with a
// line end; each entry is formatted as it is written, so that no more than
// one value of text is held apart from what out keeps.
void WriteRunRecordJson(const RunRecord& summary, RunRecordText& out);
// The same text, whole.
std::string RunRecordJson(const RunRecord& summary);

// For a RunRecordStore: one element of the record's "conferences" (its
// listings not opened by the run given to out.LaterHostOf) and of its
// "outputs", with the comma and line end before it unless it is the first.
void WriteRunRecordConference(const RunRecordConference& conference, bool first,
                              RunRecordText& out);
void WriteRunRecordOutput(const RunRecordOutput& output, bool first, RunRecordText& out);
// The JSON value of a host path, null when there is none.
std::string RunRecordHostValue(const std::optional<std::string>& host_path);

}  // namespace trelk
