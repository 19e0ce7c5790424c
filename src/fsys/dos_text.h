// What DOS names and the board's text are made of, for every layer: ASCII
// letters in either case (names match ignoring it), blanks that pad a name,
// blanks or NUL bytes that fill a record field, and the Ctrl-Z that ends a
// text file.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace trelk {

// The end of a text file's text, where it comes before the physical end.
inline constexpr char kCtrlZ = 26;

constexpr bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// a to z become A to Z; every other byte stays.
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
inline std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}
// Whether a and b are the same but for the case of ASCII letters.
constexpr bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiUpper(x) == AsciiUpper(y);
         });
}

// The value of c as a base-16 digit (either case), or -1.
constexpr int HexDigitValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Trimming removes blanks (code 32) only.
constexpr std::string_view TrimRight(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}
constexpr std::string_view TrimLeft(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}
constexpr std::string_view Trim(std::string_view text) { return TrimLeft(TrimRight(text)); }

// A record field without the blanks or NUL bytes that fill it at its end.
constexpr std::string_view TrimField(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return text;
}

}  // namespace trelk
