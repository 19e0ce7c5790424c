/*
 * Turns text and cell colours into HTML: escaped text, coloured spans and the style rules behind
 * them. AppendColouredRun names a span's classes by colour number, f for the text and b for the
 * background, and BoardStyleRules writes a rule for each entry of kDosPalette, so the two have to
 * keep the same names.
 */
#include "report/html_text.h"

#include <cstdint>

namespace trelk {

namespace {

std::string HexColour(std::uint32_t rgb) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "#";
  // Six digits, highest first: 0x00AA55 gives #00AA55, and bits above the low 24 are dropped.
  for (int shift = 20; shift >= 0; shift -= 4) text += kHex[(rgb >> shift) & 15u];
  return text;
}

}  // namespace

// utf8 must not view out itself, whose buffer may move as it grows.
void AppendHtmlEscaped(std::string& out, std::string_view utf8) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char* entity = nullptr;
    switch (utf8[i]) {
      case '&':
        entity = "&amp;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      case '"':
        entity = "&quot;";
        break;
      default:
        // This continues the for loop, leaving the byte to be copied with its run. For "a&b", the
        // ampersand copies "a" and sets from to 2.
        continue;
    }
    out.append(utf8.substr(from, i - from));
    out += entity;
    from = i + 1;
  }
  out.append(utf8.substr(from));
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
  for (std::size_t i = 0; i < kDosPalette.size(); ++i) {
    rules += ".f" + std::to_string(i) + "{color:" + HexColour(kDosPalette[i]) + "}";
    rules += ".b" + std::to_string(i) + "{background-color:" + HexColour(kDosPalette[i]) + "}\n";
  }
  return rules;
}

void AppendColouredRun(std::string& out, std::string_view utf8, CellColour colour) {
  out += "<span class=\"f";
  out += std::to_string(colour.fore);
  out += " b";
  out += std::to_string(colour.back);
  out += "\">";
  AppendHtmlEscaped(out, utf8);
  out += "</span>";
}

}  // namespace trelk
