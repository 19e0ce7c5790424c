/*
 * Builds each line of a framed box as a string: the frame's colour code, a bar or corner, 77
 * columns of content and the closing character, 79 columns in all. Colour codes take up no column,
 * so they are left out of every width.
 */
#include "report/box_frame.h"

#include "base/text_rules.h"

namespace trelk {

std::string BoxFrame::Top() const {
  return code + static_cast<char>(boxes.top_left) + RepeatChar(77, boxes.horizontal) +
         static_cast<char>(boxes.top_right);
}

std::string BoxFrame::Bottom() const {
  return code + static_cast<char>(boxes.bottom_left) + RepeatChar(77, boxes.horizontal) +
         static_cast<char>(boxes.bottom_right);
}

std::string BoxFrame::Separator() const {
  return code + static_cast<char>(boxes.single_tee_left) + RepeatChar(77, boxes.single_horizontal) +
         static_cast<char>(boxes.single_tee_right);
}

std::string BoxFrame::Centred(std::string_view text, const std::string& text_code,
                              unsigned char fill) const {
  // The padding is worked out from the bytes of text, so text must hold no colour codes; its own
  // code is passed apart. The frame's code is repeated after it to colour the right fill and bar.
  const Centring counts = CentringCounts(static_cast<int>(text.size()));
  return code + static_cast<char>(boxes.vertical) + RepeatChar(counts.left, fill) + text_code +
         std::string(text) + code + RepeatChar(counts.right, fill) +
         static_cast<char>(boxes.vertical);
}

std::string BoxFrame::Updated(std::string_view date, std::string_view time,
                              const std::string& text_code) const {
  // The fixed parts take 18 + 17 + 4 + 20 = 59 columns, so date and time together must be 18
  // characters for the bars to line up.
  return code + static_cast<char>(boxes.vertical) + RepeatChar(18, ' ') + text_code +
         "Last Updated on: " + std::string(date) + " at " + std::string(time) +
         RepeatChar(20, ' ') + code + static_cast<char>(boxes.vertical);
}

}  // namespace trelk
