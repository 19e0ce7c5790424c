// Code page 437 as Unicode: every one of the 256 codes shows as a visible
// character (the codes below 32 as their glyphs, 0 as a blank), so no byte of
// the board's files reaches a terminal as a control code.
#pragma once

#include <string>
#include <string_view>

namespace trelk {

// The UTF-8 bytes (1 to 3) of code c.
std::string_view Cp437Glyph(unsigned char c);

// Code page 437 text as UTF-8, each byte its glyph.
std::string Cp437ToUtf8Text(std::string_view text);

}  // namespace trelk
