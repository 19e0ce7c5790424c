// The framed, coloured HeaderFile of one directory: optional include lines,
// then thirteen box lines with the board title, description, update date and
// time, the counts by status and the column heads.
#pragma once

#include <string_view>

#include "base/config.h"
#include "base/tallies.h"
#include "directory/directory_outcome.h"
#include "fsys/clock.h"
#include "fsys/file_system.h"
#include "screen/status_screen.h"

namespace trelk {

// Creates (replaces) the file at header_path and writes it whole. Right after
// creating it, moves the progress mark to row 19. Returns what the file
// created was (its identity, for the HeaderRegistry); *written (when given)
// is its host path and size.
FileInfo WriteHeaderFile(const FileSystem& fs, Clock& clock, StatusScreen& screen,
                         const Configuration& config, std::string_view header_path,
                         std::string_view description, int conference_number, int directory_number,
                         const Tallies& tallies, HostFile* written = nullptr);

}  // namespace trelk
