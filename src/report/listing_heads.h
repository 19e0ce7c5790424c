// The fixed pieces of the MasterListing and the ConferenceListings: the
// banner that opens each directory's section, and the index heads.
#pragma once

#include <string_view>

#include "base/tallies.h"
#include "base/text_rules.h"
#include "fsys/text_writer.h"

namespace trelk {

// Ten lines, a form feed line first, framed with boxes; sets page_line_count
// to 10.
void WriteListingBanner(TextWriter& listing_out, std::string_view listing_description,
                        const Tallies& tallies, std::string_view version_text,
                        float& page_line_count, const BoxChars& boxes = kCp437Boxes);
// "     Directory", 45 blanks, "Page"; an empty line.
void WriteMasterIndexHead(TextWriter& index_out);
// A line of one blank; "      ******" name " Conference *****"; an empty line.
void WriteIndexConferenceLine(TextWriter& index_out, std::string_view conference_name_field);
// "      Directory", 45 blanks, "Page"; an empty line.
void WriteConferenceIndexHead(TextWriter& index_out);

}  // namespace trelk
