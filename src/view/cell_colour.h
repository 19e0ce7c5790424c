// The colours of a character cell on a caller's screen, and the board's
// "@X" colour codes that set them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace trelk {

// The 16 colours of the PC's text mode, as 0xRRGGBB: black, blue, green, cyan,
// red, magenta, brown, light grey, dark grey, light blue, light green, light
// cyan, light red, light magenta, yellow, white.
inline constexpr std::array<std::uint32_t, 16> kDosPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// A character cell's colours, 0 to 15 each. A caller's screen starts light
// grey on black.
struct CellColour {
  int back = 0;
  int fore = 7;
  friend bool operator==(const CellColour&, const CellColour&) = default;
};

// The colour of a board colour code at text[pos]: "@X" and exactly two
// hexadecimal digits, background then foreground (either case of digit).
// Anything else, including a longer run of digits beyond the two, is not a
// code there (the digits after the first two are plain text).
std::optional<CellColour> ColourCodeAt(std::string_view text, std::size_t pos);
inline constexpr std::size_t kColourCodeLength = 4;

}  // namespace trelk
