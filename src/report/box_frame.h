// The framed boxes of the board's colour texts (the Bulletin, the
// DirectoryListFiles, the list of new files): 79 characters wide without
// their colour codes, every line opened by the frame's colour.
#pragma once

#include <string>
#include <string_view>

#include "base/config.h"

namespace trelk {

struct BoxFrame {
  explicit BoxFrame(const Configuration& config)
      : code(config.ColourCode(13)), boxes(config.boxes) {}

  std::string Top() const;
  std::string Bottom() const;
  std::string Separator() const;  // the inner single line
  // A text centred between the frame bars in its own colour, on a fill.
  std::string Centred(std::string_view text, const std::string& text_code,
                      unsigned char fill) const;
  // "Last Updated on: " date " at " time, in its own colour.
  std::string Updated(std::string_view date, std::string_view time,
                      const std::string& text_code) const;

  std::string code;  // the frame's colour
  BoxChars boxes;    // the frame's characters
};

}  // namespace trelk
