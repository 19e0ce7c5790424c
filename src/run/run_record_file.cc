#include "run/run_record_file.h"

#include <optional>
#include <unordered_map>

#include "base/text_rules.h"
#include "fsys/raw_file.h"
#include "run/abort_report.h"

namespace trelk {

namespace {

std::optional<std::string> HostPathOf(const FileSystem& fs, const std::string& dos_path) {
  try {
    return fs.FindHostPath(dos_path);
  } catch (const Failure&) {
    return std::nullopt;
  }
}

}  // namespace

void CompleteRunRecord(RunRecord& summary, const FileSystem& fs, const RunEnding& ending) {
  summary.finished = ending.finished;
  summary.seconds = ending.seconds;
  summary.exit_status = ending.exit_status;
  summary.failure.reset();
  if (ending.aborted) {
    RunRecordFailure failure;
    failure.code = ending.code;
    if (ending.failure != nullptr) {
      failure.message = FailureReason(*ending.failure);
      // Blanks at the end of a record's path are not part of it.
      failure.dos_path = std::string(TrimRight(ending.failure->dos_path()));
      failure.host_path = ending.failure->host_path();
    }
    summary.failure = std::move(failure);
  }

  // The host paths the run opened and wrote by are kept in the entries;
  // only the others (a listing that was not there, the files of the whole
  // run) are looked up, each name once.
  std::unordered_map<std::string, std::optional<std::string>> hosts;
  const auto host_of = [&](const std::string& dos_path) -> const std::optional<std::string>& {
    auto it = hosts.find(dos_path);
    if (it == hosts.end()) it = hosts.emplace(dos_path, HostPathOf(fs, dos_path)).first;
    return it->second;
  };
  summary.totals = RunRecordTotals{};
  for (RunRecordConference& conference : summary.conferences) {
    summary.totals.Add(conference.totals);
    for (RunRecordDirectory& directory : conference.directories) {
      if (!directory.listing_opened) directory.listing_host = host_of(directory.listing);
    }
  }

  // Each file as it is at the end: a part deleted after the join is left
  // out. A complete run leaves the files of its directories as it wrote
  // them; after a stop (a replacement given up, say) each is looked at.
  std::size_t kept = 0;
  for (RunRecordOutput& output : summary.outputs) {
    if (output.as_written && !ending.aborted) {
      if (&summary.outputs[kept] != &output) summary.outputs[kept] = std::move(output);
      ++kept;
      continue;
    }
    if (output.host_path.empty()) {
      const std::optional<std::string>& host = host_of(output.dos_path);
      if (!host) continue;
      output.host_path = *host;
    }
    const FileInfo info = fs.Stat(output.host_path);
    if (!info.exists || !info.is_regular) continue;
    output.size = info.size;
    if (&summary.outputs[kept] != &output) summary.outputs[kept] = std::move(output);
    ++kept;
  }
  summary.outputs.resize(kept);
}

namespace {

class ReplacementText final : public RunRecordText {
 public:
  explicit ReplacementText(WholeFileReplacement& file) : file_(file) {}
  void Write(std::string_view piece) override { file_.Write(piece); }

 private:
  WholeFileReplacement& file_;
};

// The text in blocks to a descriptor that is already open.
class DescriptorText final : public RunRecordText {
 public:
  DescriptorText(Disk& disk, int fd, const std::string& what) : disk_(disk), fd_(fd), what_(what) {}
  void Write(std::string_view piece) override {
    buffer_.append(piece);
    if (buffer_.size() >= kBlock) Flush();
  }
  void Flush() {
    if (buffer_.empty()) return;
    if (const int err = disk_.Write(fd_, buffer_.data(), buffer_.size()); err != 0) {
      throw Failure(FailureCodeForErrno(err), "write", "", what_, err);
    }
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kBlock = 64 * 1024;
  Disk& disk_;
  int fd_;
  std::string what_;
  std::string buffer_;
};

}  // namespace

void WriteRunRecordTo(Disk& disk, int fd, const std::string& what, const RunRecord& summary) {
  DescriptorText text(disk, fd, what);
  WriteRunRecordJson(summary, text);
  text.Flush();
}

void WriteRunRecord(Disk& disk, const std::string& host_path, const RunRecord& summary) {
  WholeFileReplacement file(disk, host_path, WholeFileReplacement::AtALink::kReplace);
  ReplacementText text(file);
  WriteRunRecordJson(summary, text);
  file.Commit();
}

void CheckRunRecordPlace(Disk& disk, const std::string& host_path) {
  // Destroyed uncommitted: the temporary goes, the old summary stays.
  WholeFileReplacement trial(disk, host_path, WholeFileReplacement::AtALink::kReplace);
}

}  // namespace trelk
