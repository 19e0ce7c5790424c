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
// TallyListing in its parts: the count of a listing that is not empty,
// which touches no screen, and the step marks shown as a count of a listing
// that is not empty begins, and as any count ends.
void CountListingLines(TextReader& listing, Tallies& tallies);
void ShowCountBegun(StatusScreen& screen);
void ShowCountEnded(StatusScreen& screen);

}  // namespace trelk
