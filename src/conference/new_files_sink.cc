#include "conference/new_files_sink.h"

#include "base/names.h"
#include "base/text_rules.h"
#include "conference/listing_join.h"
#include "report/listing_line.h"
#include "report/new_files_text.h"

namespace trelk {

namespace {

// The list's pages go to the disk in steps of this many bytes while the run
// goes on, so that the sync before its rename finds little left to write.
constexpr std::uint64_t kWriteBackStep = 4 * 1024 * 1024;

// The codes a file line may start with ("0" to "y").
constexpr unsigned char kFirstFileLineCode = 48, kLastFileLineCode = 121;

CalendarDate DateOf(const ClockReading& reading) {
  return CalendarDate{reading.year, reading.month, reading.day};
}

}  // namespace

NewFilesSink::NewFilesSink(const FileSystem& fs, const Configuration& config,
                           const ClockReading& run_start, int days)
    : fs_(fs),
      config_(config),
      run_start_(run_start),
      window_(DateOf(run_start), days),
      days_(days) {}

void NewFilesSink::BeginRun() {
  out_.emplace(fs_, names::kNewFilesList, TextWriter::Mode::kReplace);
  AppendListingPart(fs_, std::string(names::kNewFilesHead), *out_);
  WriteNewFilesHead(*out_, config_, window_.since, run_start_);
}

void NewFilesSink::EndRun() {
  WriteNewFilesClosing(*out_, config_, total_.files, total_.bytes);
  AppendListingPart(fs_, std::string(names::kNewFilesTail), *out_);
  out_->Commit();
  out_.reset();
}

void NewFilesSink::BeginConference(const ConferenceStart& conference) {
  conference_name_ = conference.name;
}

CopiedLines* NewFilesSink::BeginCopy(const DirectoryOutcome& so_far) {
  if (!RulesFor(so_far.kind).lines_listed) return nullptr;
  description_ = so_far.description;
  copying_ = true;
  heading_written_ = false;
  taking_ = false;
  return this;
}

void NewFilesSink::EndDirectory(const DirectoryOutcome& /*outcome*/) {
  last_ = copying_ ? directory_ : NewFilesCount{};
  last_copied_ = copying_;
  total_.files += last_.files;
  total_.bytes += last_.bytes;
  copying_ = false;
  taking_ = false;
  directory_ = NewFilesCount{};
}

void NewFilesSink::AddFigures(const DirectoryOutcome& /*outcome*/,
                              RunRecordDirectory& entry) const {
  if (!last_copied_) return;
  entry.more.emplace_back("new_files", last_.files);
  entry.more.emplace_back("new_bytes", last_.bytes);
}

void NewFilesSink::AddRunFigures(RunRecord& summary) const {
  summary.more.push_back(
      {"new_files", {{"days", days_}, {"files", total_.files}, {"bytes", total_.bytes}}});
}

std::vector<std::string> NewFilesSink::FilesWritten() const {
  return {std::string(names::kNewFilesList)};
}

void NewFilesSink::Take(std::string_view line) {
  // A file line of any status ends the description lines of the one before.
  // Most lines are decided without the full test: a line that cannot start
  // a file line, or one whose columns 24 to 31 hold the digits of a date,
  // which read as its month (1 or more) and so make an online file line.
  const auto first = line.empty() ? 0 : static_cast<unsigned char>(line[0]);
  if (first >= kFirstFileLineCode && first <= kLastFileLineCode) {
    if (const std::optional<CalendarDate> date = ListingDateField(line); date && date->month >= 1) {
      taking_ = window_.Holds(*date);
      if (taking_) {
        ++directory_.files;
        directory_.bytes = RoundHalfEven64(static_cast<double>(directory_.bytes) +
                                           FieldValue(LineColumns(line, 15, 7)));
      }
    } else if (FileLineStatus(line) != FileStatus::kNotAFile) {
      taking_ = false;
    }
  }
  if (!taking_) return;
  if (!heading_written_) {
    WriteNewFilesHeading(*out_, config_, conference_name_, description_);
    heading_written_ = true;
  }
  Write(line);
}

void NewFilesSink::Write(std::string_view line) {
  out_->WriteLine(line);
  unsent_ += line.size() + 2;
  if (unsent_ >= kWriteBackStep) {
    out_->StartWriteBack();
    unsent_ = 0;
  }
}

}  // namespace trelk
