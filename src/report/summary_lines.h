// One line per directory in the DirectoryListFile and the Bulletin, and each
// conference's totals. A stream whose option is not "Y" is not touched (and
// may be null).
#pragma once

#include <string>
#include <string_view>

#include "base/config.h"
#include "base/tallies.h"
#include "fsys/text_writer.h"

namespace trelk {

// The directory line (without its line end), colour codes included.
std::string DirectorySummaryLine(const Configuration& config, int summary_number,
                                 std::string_view description, const Tallies& tallies);
void WriteDirectorySummary(TextWriter* dir_list_out, TextWriter* bulletin_out,
                           const Configuration& config, int summary_number,
                           std::string_view description, const Tallies& tallies);
void WriteConferenceTotals(TextWriter* dir_list_out, TextWriter* bulletin_out,
                           const Configuration& config, int conference_number,
                           const TallyEntry& running);

}  // namespace trelk
