/*
 * Maps each code page 437 byte to its UTF-8 form through a table built at compile time. MakeGlyphs
 * picks the Unicode character for each code and Encode turns it into bytes; at run time Cp437Glyph
 * only looks up the entry, and Cp437ToUtf8Text appends one entry per input byte.
 */
#include "base/cp437.h"

#include <array>
#include <cstddef>

namespace trelk {

namespace {

// Codes 0 to 31 and 127 to 255; 32 to 126 are ASCII. Code 0 is shown as a
// blank, 255 as a no-break space.
constexpr std::u16string_view kLowCodes = u" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
// Indexed by code - 127: code 128 is at index 1 and code 255 at index 128.
constexpr std::u16string_view kHighCodes =
    u"⌂"
    u"ÇüéâäàåçêëèïîìÄÅ"
    u"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    u"áíóúñÑªº¿⌐¬½¼¡«»"
    u"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    u"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    u"αßΓπΣσµτΦΘΩδ∞φε∩"
    u"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
// The tables are read by position, so these lengths catch a dropped or doubled character, which
// would shift all that follow it.
static_assert(kLowCodes.size() == 32);
static_assert(kHighCodes.size() == 129);

struct Glyph {
  std::array<char, 3> bytes{};
  std::size_t size = 0;
};

// One to three bytes are enough because a char16_t ends at U+FFFF. U+00E9 becomes C3 A9, and
// U+2588 becomes E2 96 88.
constexpr Glyph Encode(char16_t code_point) {
  Glyph glyph;
  if (code_point < 0x80) {
    glyph.bytes[0] = static_cast<char>(code_point);
    glyph.size = 1;
  } else if (code_point < 0x800) {
    glyph.bytes[0] = static_cast<char>(0xC0 | (code_point >> 6));
    glyph.bytes[1] = static_cast<char>(0x80 | (code_point & 0x3F));
    glyph.size = 2;
  } else {
    glyph.bytes[0] = static_cast<char>(0xE0 | (code_point >> 12));
    glyph.bytes[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    glyph.bytes[2] = static_cast<char>(0x80 | (code_point & 0x3F));
    glyph.size = 3;
  }
  return glyph;
}

constexpr std::array<Glyph, 256> MakeGlyphs() {
  std::array<Glyph, 256> glyphs{};
  for (std::size_t c = 0; c < 256; ++c) {
    char16_t code_point = static_cast<char16_t>(c);
    if (c < 32) code_point = kLowCodes[c];
    if (c >= 127) code_point = kHighCodes[c - 127];
    glyphs[c] = Encode(code_point);
  }
  return glyphs;
}

constexpr std::array<Glyph, 256> kGlyphs = MakeGlyphs();

}  // namespace

std::string_view Cp437Glyph(unsigned char c) {
  const Glyph& glyph = kGlyphs[c];
  // The view points into the static table, so it stays valid; it has no terminating zero, and its
  // length must be used.
  return std::string_view(glyph.bytes.data(), glyph.size);
}

std::string Cp437ToUtf8Text(std::string_view text) {
  std::string out;
  // A lower bound only: a line of box-drawing characters grows to three times its size.
  out.reserve(text.size());
  for (char c : text) out += Cp437Glyph(static_cast<unsigned char>(c));
  return out;
}

}  // namespace trelk
