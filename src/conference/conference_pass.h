// One selected conference from start to end: its streams and heads, every
// directory of its directory list file, the recent uploads (directory 1000),
// its totals, the private uploads (directory 1001), and the joining of its
// own ConferenceListing.
#pragma once

#include <string>
#include <string_view>

#include "fsys/record_file.h"
#include "run/run_context.h"

namespace trelk {

// The base name of a "Y" conference's listing files: the first 8 characters
// of the name field, trailing blanks removed, up to the first blank.
std::string ListingBaseName(std::string_view conference_name_field);

// flag is "X" or "Y" (conference 1 runs as "X" when MakeAllFiles is "Y").
void RunConferencePass(RunContext& ctx, RecordFile& conference_table, int conference_number,
                       char flag);

}  // namespace trelk
