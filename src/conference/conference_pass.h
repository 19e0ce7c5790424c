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
#include "plan/records.h"

namespace trelk {

// flag is "X" or "Y" (conference 1 runs as "X" when MakeAllFiles is "Y").
void RunConferencePass(PassContext& ctx, OutputSink& sinks, RecordFile& conference_table,
                       int conference_number, char flag);

}  // namespace trelk
