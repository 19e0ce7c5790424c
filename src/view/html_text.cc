/*
 * Turns board text and its colours into HTML: escaped text, the opening and closing tags of
 * coloured runs, and the style rules that give those tags their look. Tables of entities, of bytes
 * that force quotes and of the tags of the 256 colour pairs are built at compile time, and the
 * append functions copy from them onto the end of the caller's string. Tags and style rules meet
 * only by name, so a pair's spelling has to change in both at once.
 */
#include "view/html_text.h"

#include <array>
#include <cstdint>

#include "view/byte_scan.h"

namespace trelk {

namespace {

// Takes the low 24 bits four at a time from the top, so leading zeros stay: 0x0000AA gives
// "#0000AA".
std::string HexColour(std::uint32_t rgb) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "#";
  for (int shift = 20; shift >= 0; shift -= 4) text += kHex[(rgb >> shift) & 15u];
  return text;
}

// The entity of each byte that needs one in content and attribute values.
constexpr std::array<const char*, 256> MakeEntities() {
  // A null entry means the byte goes out as it is; AppendHtmlEscaped looks for the entries that
  // are not null.
  std::array<const char*, 256> entities{};
  entities['&'] = "&amp;";
  entities['<'] = "&lt;";
  entities['>'] = "&gt;";
  entities['"'] = "&quot;";
  return entities;
}
constexpr std::array<const char*, 256> kEntities = MakeEntities();

// The bytes an attribute value without quotes cannot hold, or that would
// make it read otherwise: blanks, quotes, = < > ` and & (an entity).
constexpr std::array<bool, 256> MakeNotBare() {
  std::array<bool, 256> not_bare{};
  for (const char c : std::string_view(" \t\n\f\r\"'=<>`&")) {
    not_bare[static_cast<unsigned char>(c)] = true;
  }
  return not_bare;
}
constexpr std::array<bool, 256> kNotBare = MakeNotBare();

// The opening tag of a run in each pair of colours, by background * 16 +
// foreground: <span class="fF bB">.
struct SpanTag {
  // The longest tag, with classes f15 and b15, takes 22 of the 24 characters. The size marks the
  // end, not a closing zero.
  std::array<char, 24> text{};
  std::size_t size = 0;
};

constexpr std::array<SpanTag, 256> MakeSpanTags() {
  std::array<SpanTag, 256> tags{};
  for (int back = 0; back < 16; ++back) {
    for (int fore = 0; fore < 16; ++fore) {
      SpanTag& tag = tags[static_cast<std::size_t>(back * 16 + fore)];
      const auto put = [&tag](std::string_view text) {
        for (char c : text) tag.text[tag.size++] = c;
      };
      const auto number = [&](int n) {
        // Right for numbers below 20 only, as the tens digit is taken to be 1: 12 gives "1", then
        // "2".
        if (n >= 10) put("1");
        tag.text[tag.size++] = static_cast<char>('0' + n % 10);
      };
      put("<span class=\"f");
      number(fore);
      put(" b");
      number(back);
      put("\">");
    }
  }
  return tags;
}
constexpr std::array<SpanTag, 256> kSpanTags = MakeSpanTags();

constexpr char kHexDigits[] = "0123456789abcdef";

// The class of a pair of colours, by background * 16 + foreground: "v1".
std::array<char, 2> CompactClass(int fore, int back) {
  // Foreground 15 on background 1 gives 'g' + 15 = 'v' and '1'. MakeCompactSpanTags spells the
  // pair by itself, and the two have to agree or the style rules miss the elements.
  return {static_cast<char>('g' + fore), kHexDigits[back]};
}

// The element of a pair of colours, by background * 16 + foreground: "c-v1"
// (an element of our own, which a browser shows as it shows a span: the
// name alone says the colours, with no class attribute to spell).
constexpr std::array<SpanTag, 256> MakeCompactSpanTags() {
  std::array<SpanTag, 256> tags{};
  for (int back = 0; back < 16; ++back) {
    for (int fore = 0; fore < 16; ++fore) {
      SpanTag& tag = tags[static_cast<std::size_t>(back * 16 + fore)];
      for (char c : std::string_view("c-")) tag.text[tag.size++] = c;
      tag.text[tag.size++] = static_cast<char>('g' + fore);
      tag.text[tag.size++] = kHexDigits[back];
    }
  }
  return tags;
}
constexpr std::array<SpanTag, 256> kCompactSpanTags = MakeCompactSpanTags();

}  // namespace

// Copies each stretch without special bytes in one append, then the entity of the byte that ended
// it: "a&b" gives "a", the ampersand's entity and "b". The text must not be a view of out itself,
// since growing out may move its memory.
void AppendHtmlEscaped(std::string& out, std::string_view utf8) {
  const char* const data = utf8.data();
  const std::size_t size = utf8.size();
  const char* const end = data + size;
  const char* from = data;
  for (;;) {
    // Both tests have to cover the same four bytes: the first judges a whole word, the second a
    // single byte. A byte with an entity in the table but missing from the word test could be
    // passed over unescaped.
    const char* const at = SkipClean(
        from, end,
        [](std::uint64_t word) {
          return !(byte_scan::HasByte(word, '&') | byte_scan::HasByte(word, '<') |
                   byte_scan::HasByte(word, '>') | byte_scan::HasByte(word, '"'));
        },
        [](unsigned char c) { return kEntities[c] == nullptr; });
    out.append(from, static_cast<std::size_t>(at - from));
    // Also the way out for empty text; past this point there is a byte to replace.
    if (at == end) return;
    out += kEntities[static_cast<unsigned char>(*at)];
    from = at + 1;
  }
}

void AppendAttributeValue(std::string& out, std::string_view value) {
  // An empty value needs its quotes, or a browser would take whatever follows the "=" as the
  // value.
  bool bare = !value.empty();
  // The cast keeps bytes from 0x80 up, negative where char is signed, from indexing before the
  // table.
  for (const char c : value) bare &= !kNotBare[static_cast<unsigned char>(c)];
  if (bare) {
    out += value;
    return;
  }
  // These have to be double quotes: the escaping replaces a double quote in the value but lets a
  // single one through.
  out += '"';
  AppendHtmlEscaped(out, value);
  out += '"';
}

std::string HtmlEscaped(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  AppendHtmlEscaped(out, utf8);
  return out;
}

std::string BoardStyleRules() {
  std::string rules =
      "html,body{margin:0;padding:0;background:#000000}\n"
      "body{padding:8px}\n"
      "pre.board{margin:0;color:#AAAAAA;background:#000000;"
      "font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",\"Courier New\",monospace;"
      "font-size:16px;line-height:1.17;white-space:pre}\n"
      "pre.board span{display:inline-block}\n"
      "hr.page{border:0;border-top:1px dashed #555555;margin:4px 0}\n"
      "hr.file{border:0;border-top:2px solid #555555;margin:12px 0}\n";
  // The number in a class name is the palette index, the same number that kSpanTags writes into
  // its tags.
  for (std::size_t i = 0; i < kDosPalette.size(); ++i) {
    rules += ".f" + std::to_string(i) + "{color:" + HexColour(kDosPalette[i]) + "}";
    rules += ".b" + std::to_string(i) + "{background-color:" + HexColour(kDosPalette[i]) + "}\n";
  }
  return rules;
}

void AppendSpanStart(std::string& out, CellColour colour) {
  // The masks bring each colour into 0 to 15, so the index stays below 256: foreground 15 on
  // background 1 is 1 * 16 + 15 = 31.
  const SpanTag& tag =
      kSpanTags[static_cast<std::size_t>((colour.back & 15) * 16 + (colour.fore & 15))];
  out.append(tag.text.data(), tag.size);
}

void AppendCompactSpanStart(std::string& out, CellColour colour) {
  const SpanTag& tag =
      kCompactSpanTags[static_cast<std::size_t>((colour.back & 15) * 16 + (colour.fore & 15))];
  out += '<';
  out.append(tag.text.data(), tag.size);
  out += '>';
}

// The colour is part of the element's name, so it has to be the one the start was given; any other
// would not close the element.
void AppendCompactSpanEnd(std::string& out, CellColour colour) {
  const SpanTag& tag =
      kCompactSpanTags[static_cast<std::size_t>((colour.back & 15) * 16 + (colour.fore & 15))];
  out += "</";
  out.append(tag.text.data(), tag.size);
  out += '>';
}

void AppendCompactColouredRun(std::string& out, std::string_view utf8, CellColour colour) {
  AppendCompactSpanStart(out, colour);
  AppendHtmlEscaped(out, utf8);
  AppendCompactSpanEnd(out, colour);
}

std::string CompactColourRules() {
  std::string rules;
  for (int fore = 0; fore < 16; ++fore) {
    for (int back = 0; back < 16; ++back) {
      // Sixteen rules to a line and a line for each foreground, from c-g0 to c-vf.
      const std::array<char, 2> name = CompactClass(fore, back);
      rules += "c-";
      rules.append(name.data(), name.size());
      rules +=
          "{display:inline-block;color:" + HexColour(kDosPalette[static_cast<std::size_t>(fore)]) +
          ";background-color:" + HexColour(kDosPalette[static_cast<std::size_t>(back)]) + "}";
    }
    rules += '\n';
  }
  return rules;
}

void AppendColouredRun(std::string& out, std::string_view utf8, CellColour colour) {
  AppendSpanStart(out, colour);
  AppendHtmlEscaped(out, utf8);
  out += "</span>";
}

}  // namespace trelk
