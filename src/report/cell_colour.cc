/*
 * Reads a colour code at a given place in a text: "@X1E" gives background 1 and foreground 14.
 */
#include "report/cell_colour.h"

namespace trelk {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<CellColour> ColourCodeAt(std::string_view text, std::size_t pos) {
  // Checked before any character is read, so a code cut off by the end of the text is no code.
  if (pos + kColourCodeLength > text.size()) return std::nullopt;
  // The X must be a capital, while the digits may be of either case.
  if (text[pos] != '@' || text[pos + 1] != 'X') return std::nullopt;
  const int back = HexDigit(text[pos + 2]);
  const int fore = HexDigit(text[pos + 3]);
  if (back < 0 || fore < 0) return std::nullopt;
  return CellColour{back, fore};
}

}  // namespace trelk
