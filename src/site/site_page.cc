/*
 * Makes the pieces the site's own pages share: the head, the bar of links, grouped numbers and
 * text escaped for scripts. Each piece is built from its arguments alone, with no state kept
 * between calls.
 */
#include "site/site_page.h"

#include <cstdint>

#include "view/html_text.h"

namespace trelk {

std::string SitePageHead(std::string_view title, std::string_view extra_head) {
  std::string head = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  head += kViewportMeta;
  head += "<title>";
  AppendHtmlEscaped(head, title);
  head += "</title>\n<link rel=\"stylesheet\" href=\"trelk.css\">\n";
  // Comes after the stylesheet link, so styles a page adds here can override the shared ones.
  head += extra_head;
  head += "</head>\n<body class=\"site\">\n";
  return head;
}

std::string SiteLinks(std::string_view site_title, bool new_files) {
  std::string nav = "<nav><a href=\"index.html\">";
  AppendHtmlEscaped(nav, site_title);
  nav += "</a> · <a href=\"" + std::string(kNamesPage) + "\">A to Z</a>";
  if (new_files) nav += " · <a href=\"" + std::string(kNewFilesPage) + "\">New files</a>";
  nav += " · <a href=\"" + std::string(kSearchPage) + "\">Search</a></nav>\n";
  return nav;
}

std::string GroupedNumber(std::int64_t n) {
  const bool negative = n < 0;
  // Negating as unsigned keeps the lowest 64-bit value defined, where negating it as signed would
  // overflow.
  std::string digits =
      std::to_string(negative ? -static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n));
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: 3227993 has 7 digits, so
    // before i = 1 and i = 4, giving 3,227,993.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return negative ? "-" + text : text;
}

void AppendScriptString(std::string& out, std::string_view utf8) {
  out += '"';
  AppendScriptText(out, utf8);
  out += '"';
}

void AppendScriptText(std::string& out, std::string_view utf8) {
  for (char c : utf8) {
    // Where char is signed, bytes of 0x80 and up would be negative and taken for control
    // characters; as unsigned they pass through, keeping UTF-8 whole.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '<') {
      out += "\\x3C";  // no "</script" and no "<!--" in a script's text
    } else if (u < 0x20 || u == 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
}

}  // namespace trelk
