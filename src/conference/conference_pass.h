// One selected conference from start to end: every directory of its
// directory list file, the recent uploads (directory 1000), its totals and
// the private uploads (directory 1001), each directory's outcome handed to
// the run's outputs.
#pragma once

#include <string>
#include <string_view>

#include "directory/output_sink.h"
#include "directory/pass_context.h"
#include "fsys/record_file.h"
#include "plan/board_plan.h"
#include "plan/records.h"

namespace trelk {

// A conference the run passes (its flag "X" or "Y"), as the plan has it: its
// record, its directory list and the files of its directories.
void RunConferencePass(PassContext& ctx, OutputSink& sinks, const ConferencePlan& plan);

}  // namespace trelk
