// Counting one directory's listing into the Tallies.
#pragma once

#include <atomic>
#include <cstdint>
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
// The count alone, without the screen's marks (a count made on another
// thread); a listing of size 0 adds nothing. With stop, it gives up (false)
// at the first line after stop is set.
bool CountListing(TextReader& listing, Tallies& tallies, const std::atomic<bool>* stop = nullptr);
// The screen's marks of a count of a listing of file_size bytes, where the
// count was made ahead.
void ShowCountMarks(StatusScreen& screen, std::int64_t file_size);

}  // namespace trelk
