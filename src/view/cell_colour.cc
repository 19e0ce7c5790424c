/*
 * Reads a colour code without keeping state: "@X1F" gives back 1 and fore 15, a cut-off code or a
 * non-hexadecimal digit nothing.
 */
#include "view/cell_colour.h"

#include "fsys/dos_text.h"

namespace trelk {

std::optional<CellColour> ColourCodeAt(std::string_view text, std::size_t pos) {
  if (pos + kColourCodeLength > text.size()) return std::nullopt;
  if (text[pos] != '@' || text[pos + 1] != 'X') return std::nullopt;
  const int back = HexDigitValue(text[pos + 2]);
  const int fore = HexDigitValue(text[pos + 3]);
  if (back < 0 || fore < 0) return std::nullopt;
  return CellColour{back, fore};
}

}  // namespace trelk
