// Counting one directory's listing into the Tallies.
#pragma once

#include <string_view>

#include "base/tallies.h"
#include "fsys/file_system.h"
#include "fsys/text_reader.h"
#include "screen/status_screen.h"

namespace trelk {

// Adds the file lines of the listing at listing_path (trailing blanks do not
// matter) to the tallies, in one sequential pass.
void TallyListing(const FileSystem& fs, StatusScreen& screen, std::string_view listing_path,
                  Tallies& tallies);
// The same, for the listing opened as listing (read to its end, left open).
void TallyListing(TextReader& listing, StatusScreen& screen, Tallies& tallies);

}  // namespace trelk
