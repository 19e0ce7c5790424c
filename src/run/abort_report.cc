#include "run/abort_report.h"

#include <cstring>

#include "base/names.h"
#include "base/text_rules.h"

namespace trelk {

namespace {

// Line 4: where the conference table is on the host, so the sysop can tell
// which board (and which drive mapping) the run used.
std::string ConferenceTablePath(const RunContext& ctx) {
  try {
    return ctx.fs.HostPath(names::kConferenceTable);
  } catch (const Failure&) {
    return {};
  }
}

// Line 8: the file whose operation failed, as the board names it and as the
// host found it, and why.
std::string FailedFile(const Failure* failure) {
  if (failure == nullptr) return {};
  std::string text = failure->dos_path();
  if (!failure->host_path().empty() && failure->host_path() != failure->dos_path()) {
    text += text.empty() ? failure->host_path() : " (" + failure->host_path() + ")";
  }
  const std::string reason = FailureReason(*failure);
  if (!reason.empty()) text += text.empty() ? reason : " - " + reason;
  return text;
}

// What a failure code means, for a failure that says nothing itself.
std::string CodeMeaning(int code) {
  switch (code) {
    case kNoFailure:
      return "the configuration file is missing or empty";
    case kIllegalFunctionCall:
      return "illegal function call";
    case kOutOfMemory:
      return "out of memory";
    case kOutOfStringSpace:
      return "out of string space";
    default:
      return "failure " + std::to_string(code);
  }
}

}  // namespace

std::string FailureLogLine(int code, const Failure* failure) {
  std::string what = failure != nullptr ? FailureReason(*failure) : std::string();
  if (code == kNoFailure) {
    what = CodeMeaning(code) + (what.empty() ? "" : ": " + what);
  } else if (what.empty()) {
    what = CodeMeaning(code);
  }
  std::string line = "trelk: error " + std::to_string(code) + ": " + what;
  if (failure != nullptr) {
    const std::string_view dos = TrimRight(failure->dos_path());
    const std::string& file = dos.empty() ? failure->host_path() : std::string(dos);
    if (!file.empty()) line += " (" + file + ")";
  }
  return line;
}

std::string FailureReason(const Failure& failure) {
  std::string reason = failure.message();
  if (failure.sys_errno() != 0) {
    reason += (reason.empty() ? "" : ": ") + ErrnoText(failure.sys_errno());
  }
  return reason;
}

std::vector<std::string> AbortReportLines(const RunContext& ctx, int code, const Failure* failure) {
  return {
      "Program has aborted abnormally.  The following data was found!",
      "",
      "Configuration file :" + ctx.config_file_name,
      "Path to Cnames:" + ConferenceTablePath(ctx),
      "",
      "I was currently processing :" + ctx.trail.listing_path,
      "Which had a backup file called :" + ctx.trail.backup_path,
      "I had also opened this file :" + FailedFile(failure),
      "",
      "Error " + NumberText(static_cast<std::int32_t>(code)) + " occured",
  };
}

}  // namespace trelk
