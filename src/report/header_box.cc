/*
 * Draws the framed heading of a directory's HeaderFile, writing it line by line into the
 * TextWriter. The colour codes, centring counts and rules are prepared first, then each line is
 * put together as a frame piece, 77 positions and a frame piece. The 77 leave out the colour
 * codes, so a text that grows or shrinks has to be made up in blanks on the same line.
 */
#include "report/header_box.h"

#include <string>

#include "base/names.h"
#include "base/text_rules.h"
#include "base/version.h"

namespace trelk {

namespace {

// Each number gets a 13-position grouped field and 8 blanks; three fill 63.
constexpr std::string_view kCountPicture = "############,        ";

}  // namespace

void WriteHeaderBox(TextWriter& out, const Configuration& config, const HeaderFileContent& content,
                    std::string_view date, std::string_view time) {
  // Colour codes (entry 1 the frame, 2 to 8 the texts) and fills.
  std::string c[9];
  for (int k = 1; k <= 8; ++k) c[k] = config.ColourCode(k);
  // Trimmed before it is measured, since trailing blanks would count as text and shift the
  // centring.
  const std::string_view desc = TrimRight(content.description);
  const std::string_view title = config.board_title;
  const Centring desc_fill = CentringCounts(static_cast<int>(desc.size()));
  const Centring title_fill = CentringCounts(static_cast<int>(title.size()));

  const BoxChars& b = config.boxes;
  const std::string double_rule = RepeatChar(77, b.horizontal);
  // Unlike double_rule, this is a whole line with colour and end pieces, written three times
  // below.
  const std::string single_rule = c[1] + static_cast<char>(b.single_tee_left) +
                                  RepeatChar(77, b.single_horizontal) +
                                  static_cast<char>(b.single_tee_right);
  const char bar = static_cast<char>(b.vertical);

  out.WriteLine(c[1] + static_cast<char>(b.top_left) + double_rule +
                static_cast<char>(b.top_right));
  out.WriteLine(c[1] + bar + RepeatChar(title_fill.left, ' ') + c[2] + std::string(title) + c[1] +
                RepeatChar(title_fill.right, ' ') + bar);
  out.WriteLine(single_rule);
  out.WriteLine(c[1] + bar + RepeatChar(desc_fill.left, b.single_horizontal) + c[3] +
                std::string(desc) + c[1] + RepeatChar(desc_fill.right, b.single_horizontal) + bar);
  out.WriteLine(single_rule);

  // The fixed parts take 18 + 17 + 4 + 20 = 59 positions, so date and time together need 18
  // characters for the right bar to line up.
  out.WriteLine(c[1] + bar + RepeatChar(18, ' ') + c[4] + "Last Updated on: " + std::string(date) +
                " at " + std::string(time) + RepeatChar(20, ' ') + c[1] + bar);
  out.WriteLine(single_rule);
  out.WriteLine(c[1] + bar + RepeatChar(20, ' ') + c[5] + "ONLINE" + RepeatChar(13, ' ') +
                "OFF-LINE" + RepeatChar(14, ' ') + "DELETED" + c[1] + RepeatChar(9, ' ') + bar);

  // Online, off-line, deleted.
  const TallyEntry* const kOrder[3] = {&content.tallies.online, &content.tallies.off_line,
                                       &content.tallies.deleted};
  std::string files = c[1] + bar + c[6] + " Total Files:" + c[7];
  std::string bytes = c[1] + bar + c[6] + " Total Bytes:" + c[7];
  // The order has to match the heads above. The first field ends at 13 + 13 = 26, where ONLINE
  // ends too (20 + 6).
  for (const TallyEntry* entry : kOrder) {
    files += PictureField(entry->file_count, kCountPicture);
    bytes += PictureField(entry->byte_sum, kCountPicture);
  }
  out.WriteLine(files + c[1] + ' ' + bar);
  out.WriteLine(bytes + c[1] + ' ' + bar);

  // Columns of 11, 8, 9 and 46 and three joints make 77, so the joints meet the bars of the head
  // line.
  const auto rule_with = [&b](unsigned char left, unsigned char branch, unsigned char right) {
    const char joint = static_cast<char>(branch);
    return static_cast<char>(left) + RepeatChar(11, b.horizontal) + joint +
           RepeatChar(8, b.horizontal) + joint + RepeatChar(9, b.horizontal) + joint +
           RepeatChar(46, b.horizontal) + static_cast<char>(right);
  };
  out.WriteLine(c[1] + rule_with(b.double_tee_left, b.tee_down, b.double_tee_right));
  out.WriteLine(c[1] + bar + c[8] + "    FILE   " + c[1] + bar + c[8] + " LENGTH" + c[1] + ' ' +
                bar + c[8] + "  DATE  " + c[1] + ' ' + bar + ' ' + c[8] +
                "  DESCRIPTION                 " + std::string(kVersionText) + c[1] + ' ' + bar);
  out.WriteLine(c[1] + rule_with(b.bottom_left, b.tee_up, b.bottom_right));
}

}  // namespace trelk
