/*
 * Builds the lines of a framed box as strings and leaves writing them to the caller. A line is the
 * frame's colour code, a corner, tee or bar, 77 cells, and the matching right-hand piece.
 */
#include "report/box_frame.h"

#include "base/text_rules.h"

namespace trelk {

std::string BoxFrame::Top() const {
  return code + static_cast<char>(box::kTopLeft) + RepeatChar(77, box::kHorizontal) +
         static_cast<char>(box::kTopRight);
}

std::string BoxFrame::Bottom() const {
  return code + static_cast<char>(box::kBottomLeft) + RepeatChar(77, box::kHorizontal) +
         static_cast<char>(box::kBottomRight);
}

std::string BoxFrame::Separator() const {
  return code + static_cast<char>(box::kSingleTeeLeft) + RepeatChar(77, box::kSingleHorizontal) +
         static_cast<char>(box::kSingleTeeRight);
}

std::string BoxFrame::Centred(std::string_view text, const std::string& text_code,
                              unsigned char fill) const {
  const Centring counts = CentringCounts(static_cast<int>(text.size()));
  // The frame's colour returns before the right fill, so the text's own colour covers just the
  // text. Codes take no cell and are not counted.
  return code + static_cast<char>(box::kVertical) + RepeatChar(counts.left, fill) + text_code +
         std::string(text) + code + RepeatChar(counts.right, fill) +
         static_cast<char>(box::kVertical);
}

std::string BoxFrame::Updated(std::string_view date, std::string_view time,
                              const std::string& text_code) const {
  // Nothing is measured here: 18 + 17 + 4 + 20 cells are fixed, so date and time must take 18
  // together to fill the 77.
  return code + static_cast<char>(box::kVertical) + RepeatChar(18, ' ') + text_code +
         "Last Updated on: " + std::string(date) + " at " + std::string(time) +
         RepeatChar(20, ' ') + code + static_cast<char>(box::kVertical);
}

}  // namespace trelk
