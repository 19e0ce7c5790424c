/*
 * Completes a run's summary in memory with how the run ended and what the host's file system holds
 * now, then writes it as JSON over the old file. WriteRunSummary takes the summary as it stands,
 * so the ending, host paths and sizes reach the file only when CompleteRunSummary ran first.
 */
#include "run/summary_file.h"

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

void CompleteRunSummary(RunSummary& summary, const FileSystem& fs, const RunEnding& ending) {
  summary.finished = ending.finished;
  summary.seconds = ending.seconds;
  summary.exit_status = ending.exit_status;
  // Cleared first, so that completing a summary again without an abort leaves no earlier failure
  // in it.
  summary.failure.reset();
  if (ending.aborted) {
    SummaryFailure failure;
    failure.code = ending.code;
    if (ending.failure != nullptr) {
      failure.message = FailureReason(*ending.failure);
      // Blanks at the end of a record's path are not part of it.
      failure.dos_path = std::string(TrimRight(ending.failure->dos_path()));
      failure.host_path = ending.failure->host_path();
    }
    summary.failure = std::move(failure);
  }

  // A rewritten listing is also among the outputs: each name looked up once.
  std::unordered_map<std::string, std::optional<std::string>> hosts;
  // A name that does not resolve is kept too, as an empty optional, and not looked up again. The
  // reference stays valid when later names are added, as unordered_map does not move its elements.
  const auto host_of = [&](const std::string& dos_path) -> const std::optional<std::string>& {
    auto it = hosts.find(dos_path);
    if (it == hosts.end()) it = hosts.emplace(dos_path, HostPathOf(fs, dos_path)).first;
    return it->second;
  };
  // Summed afresh from the conferences, so completing twice does not double the totals.
  summary.totals = SummaryTotals{};
  for (SummaryConference& conference : summary.conferences) {
    summary.totals.Add(conference.totals);
    for (SummaryDirectory& directory : conference.directories) {
      directory.listing_host = host_of(directory.listing);
    }
  }

  std::vector<SummaryOutput> present;
  present.reserve(summary.outputs.size());
  for (SummaryOutput& output : summary.outputs) {
    const std::optional<std::string>& host = host_of(output.dos_path);
    if (!host) continue;
    const FileInfo info = fs.Stat(*host);
    // A directory or device now at the name is left out like a missing file.
    if (!info.exists || !info.is_regular) continue;
    output.host_path = *host;
    output.size = info.size;
    present.push_back(std::move(output));
  }
  summary.outputs = std::move(present);
}

void WriteRunSummary(Disk& disk, const std::string& host_path, const RunSummary& summary) {
  ReplaceWholeFile(disk, host_path, RunSummaryJson(summary));
}

}  // namespace trelk
