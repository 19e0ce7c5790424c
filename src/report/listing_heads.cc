/*
 * Writes the fixed headings of the listings and their indexes. WriteListingBanner opens a
 * directory's section with a frame 77 positions wide inside its bars and resets the caller's page
 * line count; the other functions write index heads and hold no state.
 */
#include "report/listing_heads.h"

#include <string>

#include "base/text_rules.h"

namespace trelk {

namespace {

constexpr std::string_view kCountPicture = "############,        ";

std::string ColumnRule(const BoxChars& b, unsigned char left, unsigned char branch,
                       unsigned char right) {
  // 11 + 8 + 9 + 46 and three joints make 77, the width of the top line.
  const char joint = static_cast<char>(branch);
  return static_cast<char>(left) + RepeatChar(11, b.horizontal) + joint +
         RepeatChar(8, b.horizontal) + joint + RepeatChar(9, b.horizontal) + joint +
         RepeatChar(46, b.horizontal) + static_cast<char>(right);
}

}  // namespace

void WriteListingBanner(TextWriter& listing_out, std::string_view listing_description,
                        const Tallies& tallies, std::string_view version_text,
                        float& page_line_count, const BoxChars& boxes) {
  const BoxChars& b = boxes;
  const char bar = static_cast<char>(b.vertical);
  // The description is measured as given, so trailing blanks count towards its width; a caller
  // that wants it centred by its text trims it first.
  const Centring fill = CentringCounts(static_cast<int>(listing_description.size()));

  listing_out.WriteLine(std::string(1, static_cast<char>(box::kFormFeed)));
  listing_out.WriteLine(static_cast<char>(b.top_left) + RepeatChar(77, b.horizontal) +
                        static_cast<char>(b.top_right));
  listing_out.WriteLine(bar + RepeatChar(fill.left, b.single_horizontal) +
                        std::string(listing_description) +
                        RepeatChar(fill.right, b.single_horizontal) + bar);
  listing_out.WriteLine(static_cast<char>(b.single_tee_left) + RepeatChar(77, b.single_horizontal) +
                        static_cast<char>(b.single_tee_right));
  listing_out.WriteLine(bar + RepeatChar(20, ' ') + "ONLINE" + RepeatChar(13, ' ') + "OFF-LINE" +
                        RepeatChar(14, ' ') + "DELETED" + RepeatChar(9, ' ') + bar);

  // Online, off-line, deleted.
  const TallyEntry* const kOrder[3] = {&tallies.online, &tallies.off_line, &tallies.deleted};
  // The std::string is needed: a char added to a bare literal would move the pointer instead of
  // joining text.
  std::string files = bar + std::string(" Total Files:");
  std::string bytes = bar + std::string(" Total Bytes:");
  // The order follows the heads above: the second field ends at 13 + 21 + 13 = 47, as OFF-LINE
  // does (20 + 6 + 13 + 8).
  for (const TallyEntry* entry : kOrder) {
    files += PictureField(entry->file_count, kCountPicture);
    bytes += PictureField(entry->byte_sum, kCountPicture);
  }
  listing_out.WriteLine(files + ' ' + bar);
  listing_out.WriteLine(bytes + ' ' + bar);

  listing_out.WriteLine(ColumnRule(b, b.double_tee_left, b.tee_down, b.double_tee_right));
  listing_out.WriteLine(bar + std::string("    FILE   ") + bar + " LENGTH " + bar + "  DATE   " +
                        bar + "   DESCRIPTION                 " + std::string(version_text) + ' ' +
                        bar);
  listing_out.WriteLine(ColumnRule(b, b.bottom_left, b.tee_up, b.bottom_right));

  // The page now holds the banner's ten lines, the form feed line included.
  page_line_count = 10;
}

void WriteMasterIndexHead(TextWriter& index_out) {
  index_out.WriteLine("     Directory" + RepeatChar(45, ' ') + "Page");
  index_out.WriteLine();
}

void WriteIndexConferenceLine(TextWriter& index_out, std::string_view conference_name_field) {
  index_out.WriteLine(" ");
  // The name is trimmed so that the blanks of a padded field do not part it from the next word:
  // "MAIN    " gives "******MAIN Conference *****".
  index_out.WriteLine("      ******" + std::string(TrimRight(conference_name_field)) +
                      " Conference *****");
  index_out.WriteLine();
}

void WriteConferenceIndexHead(TextWriter& index_out) {
  // One blank more in front than in the master index, so "Page" starts in column 61 here and in
  // column 60 there.
  index_out.WriteLine("      Directory" + RepeatChar(45, ' ') + "Page");
  index_out.WriteLine();
}

}  // namespace trelk
