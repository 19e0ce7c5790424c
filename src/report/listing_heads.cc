/*
 * Builds the box that opens a directory's section line by line and writes the short heads of the
 * index files. Each box line is put together from pieces whose widths add up to 77 between two
 * bars, so a change to one piece has to be balanced by another. The banner also sets the caller's
 * page line count, while the index heads leave paging alone.
 */
#include "report/listing_heads.h"

#include <string>

#include "base/text_rules.h"

namespace trelk {

namespace {

// Twelve digit places, the comma that asks for grouping and eight blanks: 21 characters a column.
constexpr std::string_view kCountPicture = "############,        ";

// Columns of 11, 8, 9 and 46 with five frame characters make 79: 11 + 8 + 9 + 46 + 5.
std::string ColumnRule(unsigned char left, unsigned char branch, unsigned char right) {
  const char b = static_cast<char>(branch);
  return static_cast<char>(left) + RepeatChar(11, box::kHorizontal) + b +
         RepeatChar(8, box::kHorizontal) + b + RepeatChar(9, box::kHorizontal) + b +
         RepeatChar(46, box::kHorizontal) + static_cast<char>(right);
}

}  // namespace

void WriteListingBanner(TextWriter& listing_out, std::string_view listing_description,
                        const Tallies& tallies, std::string_view version_text,
                        float& page_line_count) {
  const char bar = static_cast<char>(box::kVertical);
  const Centring fill = CentringCounts(static_cast<int>(listing_description.size()));

  listing_out.WriteLine(std::string(1, static_cast<char>(box::kFormFeed)));
  listing_out.WriteLine(static_cast<char>(box::kTopLeft) + RepeatChar(77, box::kHorizontal) +
                        static_cast<char>(box::kTopRight));
  listing_out.WriteLine(bar + RepeatChar(fill.left, box::kSingleHorizontal) +
                        std::string(listing_description) +
                        RepeatChar(fill.right, box::kSingleHorizontal) + bar);
  listing_out.WriteLine(static_cast<char>(box::kSingleTeeLeft) +
                        RepeatChar(77, box::kSingleHorizontal) +
                        static_cast<char>(box::kSingleTeeRight));
  // The last letters stand in columns 27, 48 and 69, where the last digits of the three count
  // fields below also end.
  listing_out.WriteLine(bar + RepeatChar(20, ' ') + "ONLINE" + RepeatChar(13, ' ') + "OFF-LINE" +
                        RepeatChar(14, ' ') + "DELETED" + RepeatChar(9, ' ') + bar);

  // Online, off-line, deleted.
  const TallyEntry* const kOrder[3] = {&tallies.online, &tallies.off_line, &tallies.deleted};
  // The label is made a std::string first, since a char plus a literal would be pointer
  // arithmetic. The bar, 13 label characters, three fields of 21, a blank and a bar make 79.
  std::string files = bar + std::string(" Total Files:");
  std::string bytes = bar + std::string(" Total Bytes:");
  for (const TallyEntry* entry : kOrder) {
    files += PictureField(entry->file_count, kCountPicture);
    bytes += PictureField(entry->byte_sum, kCountPicture);
  }
  listing_out.WriteLine(files + ' ' + bar);
  listing_out.WriteLine(bytes + ' ' + bar);

  listing_out.WriteLine(ColumnRule(box::kDoubleTeeLeft, box::kTeeDown, box::kDoubleTeeRight));
  // The last column has 46 places: 31 for the description's heading, one closing blank, and so 14
  // for version_text. A version text of another length would move the right bar.
  listing_out.WriteLine(bar + std::string("    FILE   ") + bar + " LENGTH " + bar + "  DATE   " +
                        bar + "   DESCRIPTION                 " + std::string(version_text) + ' ' +
                        bar);
  listing_out.WriteLine(ColumnRule(box::kBottomLeft, box::kTeeUp, box::kBottomRight));

  // The page now holds the banner's ten lines, the form feed line included.
  page_line_count = 10;
}

void WriteMasterIndexHead(TextWriter& index_out) {
  index_out.WriteLine("     Directory" + RepeatChar(45, ' ') + "Page");
  index_out.WriteLine();
}

void WriteIndexConferenceLine(TextWriter& index_out, std::string_view conference_name_field) {
  index_out.WriteLine(" ");
  // Only the field's trailing padding goes; leading blanks of the name stay.
  index_out.WriteLine("      ******" + std::string(TrimRight(conference_name_field)) +
                      " Conference *****");
  index_out.WriteLine();
}

void WriteConferenceIndexHead(TextWriter& index_out) {
  index_out.WriteLine("      Directory" + RepeatChar(45, ' ') + "Page");
  index_out.WriteLine();
}

}  // namespace trelk
