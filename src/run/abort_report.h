// The abort report: what the run was doing when it stopped, and the code.
#pragma once

#include <string>
#include <vector>

#include "fsys/failure.h"
#include "run/run_context.h"

namespace trelk {

// The ten lines of the report. failure is null for the report without a
// failure (code 0: the configuration file is missing or empty).
std::vector<std::string> AbortReportLines(const RunContext& ctx, int code, const Failure* failure);

// The report in one line for a log (a journal, a cron mail), where the
// screen's lines do not show which run and what: "trelk: error N: WHAT
// (FILE)", the file as the board names it (else as the host does), left out
// when the failure names none.
std::string FailureLogLine(int code, const Failure* failure);

// What failed and why, as line 8 of the report gives it after the file:
// the failure's message and the system's reason ("create: Permission denied").
std::string FailureReason(const Failure& failure);

}  // namespace trelk
