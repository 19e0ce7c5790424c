/*
 * Turns the binary configuration record into editable text and edited text back into a record. One
 * table, kSettings, drives both ways: ConfigRecordText prints a line for each row, while
 * ApplyConfigText finds the row a line names and has ApplyValue store the value that LineParser
 * reads. What the writer quotes or codes as {NN} the parser undoes, so the two must change
 * together. Parsing works on its own copy of the base record and hands it out only when no line
 * failed; failures are collected with their line numbers.
 */
#include "base/config_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <vector>

#include "base/config.h"
#include "base/cp437.h"
#include "base/text_rules.h"
#include "fsys/dos_text.h"

namespace trelk {

namespace {

// Decides which fields of a Setting count and which syntax its value has, both when printed and
// when parsed.
enum class Kind { kText, kOption, kColour };

// One row of the settings table. The views point at string literals, so they stay valid for the
// whole run.
struct Setting {
  std::string_view name;
  Kind kind;
  std::size_t offset;  // text and option: the field's offset; colour: unused
  std::size_t width;   // text: the field's width
  int entry;           // colour: the entry k
  // Option: on only when "Y" (true) or unless "N" (false).
  bool on_only_when_y;
  std::string_view what;
};

namespace off = config_offset;

// The row order is the order of the printed text, and its section headings rely on it:
// MakeBulletin has to stay the first option, Colour1 and Colour13 the first of their groups. Names
// must differ by more than letter case, because FindSetting takes the first match.
constexpr std::array kSettings = {
    Setting{"BoardTitle", Kind::kText, off::kBoardTitle, off::kTitleWidth, 0, false,
            "centred at the top of header files, the Bulletin and the directory lists"},
    Setting{"DisplayPath", Kind::kText, off::kDisplayPath, off::kPathWidth, 0, false,
            "put before the names TITLE, DIRHEAD and the numbered include files"},
    Setting{"BulletinPath", Kind::kText, off::kBulletinPath, off::kPathWidth, 0, false,
            "the file name of the Bulletin of totals"},
    Setting{"MakeBulletin", Kind::kOption, off::kMakeBulletin, 1, 0, true,
            "the Bulletin of totals at BulletinPath"},
    Setting{"MakeDirList", Kind::kOption, off::kMakeDirList, 1, 0, true,
            "a directory list file for each conference"},
    Setting{"TitleInclude", Kind::kOption, off::kTitleInclude, 1, 0, true,
            "the TITLE include line at the top of header files"},
    Setting{"RecentUploads", Kind::kOption, off::kRecentUploads, 1, 0, false,
            "each conference's upload listing handled as directory 1000"},
    Setting{"PrivateUploads", Kind::kOption, off::kPrivateUploads, 1, 0, false,
            "each conference's private upload listing handled as directory 1001"},
    Setting{"SpareOption", Kind::kOption, off::kUnusedOption, 1, 0, false,
            "held in the record; switches nothing"},
    Setting{"MakeAllFiles", Kind::kOption, off::kMakeAllFiles, 1, 0, true,
            "ALLFILES.TXT and the conference listings"},
    Setting{"KeepBackups", Kind::kOption, off::kKeepBackups, 1, 0, false,
            "the .BAK copy of each rewritten listing stays"},
    Setting{"Colour1", Kind::kColour, 0, 0, 1, false, "header files: the frame"},
    Setting{"Colour2", Kind::kColour, 0, 0, 2, false, "header files: the board title"},
    Setting{"Colour3", Kind::kColour, 0, 0, 3, false, "header files: the directory description"},
    Setting{"Colour4", Kind::kColour, 0, 0, 4, false,
            "header files: the \"Last Updated on:\" line"},
    Setting{"Colour5", Kind::kColour, 0, 0, 5, false,
            "header files: the ONLINE, OFF-LINE and DELETED heads"},
    Setting{"Colour6", Kind::kColour, 0, 0, 6, false,
            "header files: the Total Files and Total Bytes labels"},
    Setting{"Colour7", Kind::kColour, 0, 0, 7, false, "header files: the six numbers"},
    Setting{"Colour8", Kind::kColour, 0, 0, 8, false,
            "header files: the column heads and the version text"},
    Setting{"Colour13", Kind::kColour, 0, 0, 13, false, "Bulletin and directory lists: the frame"},
    Setting{"Colour14", Kind::kColour, 0, 0, 14, false,
            "Bulletin and directory lists: the board title"},
    Setting{"Colour15", Kind::kColour, 0, 0, 15, false, "directory lists: the conference line"},
    Setting{"Colour16", Kind::kColour, 0, 0, 16, false,
            "Bulletin and directory lists: the \"Last Updated on:\" line"},
    Setting{"Colour17", Kind::kColour, 0, 0, 17, false, "directory lists: the column head"},
    Setting{"Colour18", Kind::kColour, 0, 0, 18, false,
            "summary lines: numbers, descriptions and total labels"},
    Setting{"Colour19", Kind::kColour, 0, 0, 19, false,
            "summary lines: the figures; the Bulletin's column head"},
};

// The index is the colour number, used both to print a name and to read one back, so the order
// must not change.
constexpr std::array<std::string_view, 16> kColourNames = {
    "black",     "blue",          "green",     "cyan",       "red",         "magenta",
    "brown",     "light grey",    "dark grey", "light blue", "light green", "light cyan",
    "light red", "light magenta", "yellow",    "white"};

// One more than the longest name, PrivateUploads with 14 letters, so that a blank stands before
// each "=".
constexpr std::size_t kNameColumn = 15;
constexpr std::size_t kValueColumn = 8;

// The record with zero bytes where base is short; bytes past 214 are dropped.
std::string FullRecord(std::string_view base) {
  // Cutting and padding give every later step exactly 214 bytes, so fields can be read and written
  // at table offsets without a length check.
  std::string record(base.substr(0, std::min(base.size(), kConfigRecordSize)));
  record.resize(kConfigRecordSize, '\0');
  return record;
}

// The step through unsigned char matters where char is signed: byte 0xE1 has to become 225, not a
// huge number that would run past the lookup tables.
unsigned Byte(std::string_view record, std::size_t offset) {
  return static_cast<unsigned char>(record[offset]);
}

// Expects c to be at most 255, so that its upper half stays inside the sixteen digits; 123 gives
// {7B}.
std::string ByteCode(unsigned c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string{'{', kHex[c >> 4], kHex[c & 15u], '}'};
}

// One byte as it stands between the quotes.
std::string ShownByte(unsigned c) {
  if (c >= 32 && c <= 126) {
    // A bare quote would end the text and a bare brace would start a byte code when read back, so
    // both are written as codes.
    if (c == '"' || c == '{') return ByteCode(c);
    return std::string(1, static_cast<char>(c));
  }
  if (c >= 128 && c <= 254) return std::string(Cp437Glyph(static_cast<unsigned char>(c)));
  return ByteCode(c);  // control codes, 127 and the no-break space 255
}

// The exact inverse is LineParser::QuotedText: each byte, zero included, comes back the same.
std::string Quoted(std::string_view bytes) {
  std::string text = "\"";
  for (char c : bytes) text += ShownByte(static_cast<unsigned char>(c));
  return text + "\"";
}

// The glyphs of the codes that are not printable ASCII, back to their codes.
const std::map<std::string, unsigned char, std::less<>>& GlyphCodes() {
  // Built once, on the first call. The transparent comparison lets a string_view be looked up
  // without copying it to a string.
  static const std::map<std::string, unsigned char, std::less<>> codes = [] {
    std::map<std::string, unsigned char, std::less<>> map;
    // Code 0 gets no entry and can be typed only as {00}. Codes 1 to 31, 127 and 255 are in the
    // map, so a multi-byte glyph of theirs is accepted although ShownByte writes them as codes.
    for (unsigned c = 1; c < 256; ++c) {
      if (c >= 32 && c <= 126) continue;
      map[std::string(Cp437Glyph(static_cast<unsigned char>(c)))] = static_cast<unsigned char>(c);
    }
    return map;
  }();
  return codes;
}

// Judges the byte as Configuration's option methods do, after upper-casing it. A zero byte thus
// shows "off" for MakeBulletin but "on" for KeepBackups.
std::string OptionComment(const Setting& s, unsigned c) {
  const char upper = AsciiUpper(static_cast<char>(c));
  std::string comment;
  if (s.kind == Kind::kOption && s.name == "SpareOption") {
    comment = s.what;
  } else {
    const bool on = s.on_only_when_y ? upper == 'Y' : upper != 'N';
    comment = std::string(on ? "on: " : "off: ") + std::string(s.what) +
              (s.on_only_when_y ? " (on only when Y)" : " (on unless N)");
  }
  return comment;
}

// Value 11 gives "light cyan", 16 gives "colour 16"; numbers past the table have no name to type
// back.
std::string ColourName(std::uint16_t value) {
  return value < kColourNames.size() ? std::string(kColourNames[value])
                                     : "colour " + std::to_string(value);
}

// Never cuts: a text already wider than the column stays whole and pushes what follows to the
// right.
std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// --- Parsing ---

class LineParser {
 public:
  // Only a view of the line is kept, so the text behind it must outlive the parser. Reading
  // methods move pos_ past what they accept; on failure they set the error, and the position is
  // then of no further use.
  explicit LineParser(std::string_view line) : line_(line) {}

  void SkipBlanks() {
    while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
  }
  bool AtEnd() const { return pos_ >= line_.size(); }
  // Does not check for the end of the line, so AtEnd has to be tested first; the same holds for
  // Character.
  char Peek() const { return line_[pos_]; }
  std::string_view Rest() const { return line_.substr(pos_); }

  // One character of the text: a byte, as ASCII, a glyph or {NN}.
  std::optional<unsigned char> Character(std::string* error) {
    const auto c = static_cast<unsigned char>(line_[pos_]);
    if (c == '{') {
      // substr stops at the end of the line, so a code that is cut off comes out shorter than four
      // and is refused.
      const std::string_view code = line_.substr(pos_, 4);
      int value = -1;
      // Both digits are tested beforehand because from_chars alone would take "7" from {7x} and a
      // sign from {-1}.
      if (code.size() == 4 && code[3] == '}' && IsHex(code[1]) && IsHex(code[2])) {
        std::from_chars(code.data() + 1, code.data() + 3, value, 16);
      }
      if (value < 0) {
        *error = "\"{\" must start a byte code of two hexadecimal digits, such as {7B}";
        return std::nullopt;
      }
      pos_ += 4;
      return static_cast<unsigned char>(value);
    }
    // This covers a tab as well, even between quotes; it has to be written {09}.
    if (c < 32 || c == 127) {
      *error = "a control character: write it as " + ByteCode(c);
      return std::nullopt;
    }
    if (c < 128) {
      ++pos_;
      return c;
    }
    // The first byte of a UTF-8 sequence tells its length. A stray continuation byte, 0x80 to
    // 0xBF, gets length 1 and is refused below.
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    const std::string_view glyph = line_.substr(pos_, length);
    const auto& codes = GlyphCodes();
    const auto it = codes.find(glyph);
    // The size test catches a sequence broken off by the end of the line.
    if (length == 1 || glyph.size() != length || it == codes.end()) {
      *error = "\"" + std::string(glyph) +
               "\" is not a character of code page 437 (write a byte as {NN})";
      return std::nullopt;
    }
    pos_ += length;
    return it->second;
  }

  // A text between double quotes, as bytes.
  std::optional<std::string> QuotedText(std::string* error) {
    if (AtEnd() || Peek() != '"') {
      *error = "the text must stand between double quotes";
      return std::nullopt;
    }
    ++pos_;
    std::string bytes;
    // Only a closing quote ends the text, so a "#" or "=" inside it is ordinary. A quote inside
    // arrives as {22}, which Character reads whole and the loop never sees as an end.
    while (!AtEnd() && Peek() != '"') {
      std::optional<unsigned char> c = Character(error);
      if (!c) return std::nullopt;
      bytes += static_cast<char>(*c);
    }
    if (AtEnd()) {
      *error = "the text has no closing double quote";
      return std::nullopt;
    }
    ++pos_;
    return bytes;
  }

  // A colour: a whole number in the 16-bit range, or one of the names that
  // show gives the 16 colours ("light cyan"), in any case.
  std::optional<std::uint16_t> ColourNumber(std::string* error) {
    SkipBlanks();
    // Names are tried first; when none matches, pos_ has not moved and the number is read from the
    // same place.
    if (std::optional<std::uint16_t> named = ColourName()) return named;
    const std::size_t start = pos_;
    if (!AtEnd() && (Peek() == '-' || Peek() == '+')) ++pos_;
    while (!AtEnd() && Peek() >= '0' && Peek() <= '9') ++pos_;
    std::string_view digits = line_.substr(start, pos_ - start);
    // from_chars accepts a minus sign but not a plus, so the plus is taken off here.
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    long long value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // With nothing but a sign, end stays at the start and this message applies. A number too large
    // for long long is still consumed to its end, so it falls through to the range message.
    if (digits.empty() || end != digits.data() + digits.size()) {
      *error = "a colour is two whole numbers or colour names, foreground then background";
      return std::nullopt;
    }
    if (ec != std::errc() || value < -32768 || value > 65535) {
      *error = "colour " + std::string(digits) +
               " is outside the 16-bit range (0 to 65535, or -32768 to -1)";
      return std::nullopt;
    }
    // Negative values take their two's complement form: -1 is stored as 65535, the same 16 bits.
    return static_cast<std::uint16_t>(value < 0 ? value + 65536 : value);
  }

  // The word "on" between two colours, as show writes them ("yellow on blue").
  void SkipOn() {
    // The word is optional, so "14 1", "14 on 1" and "yellow on blue" all parse.
    SkipBlanks();
    if (WordAt(pos_, "on")) pos_ += 2;
  }

  // The bare word at the parser (up to a blank or a comment).
  std::string_view Word() const {
    // Leaves the position alone; ApplyValue needs the word only to quote it in an error.
    std::size_t end = pos_;
    while (end < line_.size() && line_[end] != ' ' && line_[end] != '\t' && line_[end] != '#')
      ++end;
    return line_.substr(pos_, end - pos_);
  }

 private:
  static bool IsHex(char c) { return HexDigitValue(c) >= 0; }

  // Whether the whole word (ignoring case) stands at pos, ended by the line's
  // end, a blank or a comment.
  bool WordAt(std::size_t pos, std::string_view word) const {
    // pos must not be past the line's end, or the unsigned subtraction would wrap round.
    if (line_.size() - pos < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      const char c = line_[pos + i];
      // Only the line's letter is lowered, so the word passed in must be in lower case already.
      if (AsciiLower(c) != word[i]) return false;
    }
    // The word must end here: "green" is not found in "greenish", though it is in "green#note".
    const std::size_t end = pos + word.size();
    return end == line_.size() || line_[end] == ' ' || line_[end] == '\t' || line_[end] == '#';
  }

  std::optional<std::uint16_t> ColourName() {
    std::optional<std::uint16_t> found;
    std::size_t longest = 0;  // "light grey" before a shorter name at the same place
    for (std::size_t k = 0; k < kColourNames.size(); ++k) {
      // The names' one blank may be several, as when lined up by hand.
      std::string_view name = kColourNames[k];
      std::size_t at = pos_;
      // A name of two words is matched in halves, so that any run of blanks or tabs may stand
      // between them.
      const std::size_t blank = name.find(' ');
      if (blank != std::string_view::npos) {
        const std::string_view first = name.substr(0, blank);
        if (!WordAt(at, first)) continue;
        at += first.size();
        while (at < line_.size() && (line_[at] == ' ' || line_[at] == '\t')) ++at;
        name = name.substr(blank + 1);
      }
      if (WordAt(at, name) && at + name.size() - pos_ > longest) {
        // Measured from pos_, so extra blanks count: "light", three blanks and "cyan" make 5 + 3 +
        // 4 = 12 characters to skip.
        longest = at + name.size() - pos_;
        found = static_cast<std::uint16_t>(k);
      }
    }
    // Moving only on a match is what lets ColourNumber go on to try digits.
    if (found) pos_ += longest;
    return found;
  }

  std::string_view line_;
  std::size_t pos_ = 0;
};

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // Dropping a carriage return here makes files with CR LF line ends read like those with LF.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// Stores one setting's value from the parser into record; false with error.
bool ApplyValue(const Setting& s, LineParser& parser, std::string& record, std::string* error) {
  parser.SkipBlanks();
  // Each case writes to the record only once its whole value has been read and checked, so a
  // refused value leaves the field as it was.
  switch (s.kind) {
    case Kind::kText: {
      std::optional<std::string> text = parser.QuotedText(error);
      if (!text) return false;
      // Counted in bytes after decoding, so a glyph or a {NN} counts as one. Without this test the
      // resize below would silently cut a long text.
      if (text->size() > s.width) {
        *error = std::string(s.name) + " is " + std::to_string(text->size()) +
                 " characters long; it holds at most " + std::to_string(s.width);
        return false;
      }
      // Blanks fill the field to its fixed width. The replacement then has the length of what it
      // replaces, and the fields after it stay at their offsets.
      text->resize(s.width, ' ');
      record.replace(s.offset, s.width, *text);
      return true;
    }
    case Kind::kOption: {
      std::optional<std::string> value;
      // An option may be quoted or bare. A bare "#" starts a comment, so it leaves value empty and
      // ends in the one-character error.
      if (!parser.AtEnd() && parser.Peek() == '"') {
        value = parser.QuotedText(error);
        if (!value) return false;
      } else if (!parser.AtEnd() && parser.Peek() != '#') {
        // Taken before Character moves on, so that the error for "yes" can show the whole word and
        // not just "es".
        const std::string_view word = parser.Word();
        std::optional<unsigned char> c = parser.Character(error);
        if (!c) return false;
        value = std::string(1, static_cast<char>(*c));
        // A word such as "yes" or "on": one character is wanted.
        if (!parser.AtEnd() && parser.Peek() != ' ' && parser.Peek() != '\t' &&
            parser.Peek() != '#') {
          *error = "expected Y or N (or a quoted text), not \"" + std::string(word) + "\"";
          return false;
        }
      }
      // Catches a missing value, empty quotes and a quoted text of several characters alike.
      if (!value || value->size() != 1) {
        *error = std::string(s.name) + " is one character, such as Y or N (\" \" for a blank)";
        return false;
      }
      // Stored as typed: a small "y" stays small in the record and counts as Y because readers
      // upper-case it.
      record[s.offset] = (*value)[0];
      return true;
    }
    case Kind::kColour: {
      const std::optional<std::uint16_t> fore = parser.ColourNumber(error);
      if (!fore) return false;
      parser.SkipOn();
      // Both colours are read before either is written, so an error in the background cannot leave
      // half a pair changed.
      const std::optional<std::uint16_t> back = parser.ColourNumber(error);
      if (!back) return false;
      const std::size_t offset = ColourPairOffset(s.entry);
      // Foreground goes into the first word and background into the second, as DecodeConfigRecord
      // reads them.
      PutRecordWord(record, offset, *fore);
      PutRecordWord(record, offset + 2, *back);
      return true;
    }
  }
  return false;
}

// Letter case is ignored. The pointer leads into the static table, so it stays valid and must not
// be freed; null means no such setting.
const Setting* FindSetting(std::string_view name) {
  const auto it = std::find_if(kSettings.begin(), kSettings.end(), [&](const Setting& s) {
    return SameIgnoringAsciiCase(s.name, name);
  });
  return it == kSettings.end() ? nullptr : &*it;
}

// The edits (a letter added, dropped, changed, or two neighbours swapped)
// that turn a into b, ignoring letter case.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  // d[i][j] holds the distance between the first i letters of a and the first j of b. Each cell
  // uses only cells already filled, and the answer is the last one.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  // Against an empty word, each letter costs one edit.
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const bool same = AsciiLower(a[i - 1]) == AsciiLower(b[j - 1]);
      // The cheapest of dropping a letter of a, adding one of b, or changing one, which is free
      // when the letters agree.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
      // Two swapped neighbours cost one edit, not two: "Cloour1" is one away from "Colour1". The
      // bounds on i and j keep the lookup two rows back inside the table.
      if (i > 1 && j > 1 && AsciiLower(a[i - 1]) == AsciiLower(b[j - 2]) &&
          AsciiLower(a[i - 2]) == AsciiLower(b[j - 1])) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The setting a misspelt name most likely meant: the one closest to it, when
// no other is as close and it is one or two edits away (one for the short
// names). Nullptr when none stands out ("Colour9" is as near to Colour1 as
// to Colour19) or only the number is wrong.
const Setting* NearestSetting(std::string_view name) {
  constexpr std::size_t kLongest = 16;  // two edits past the longest name
  // A longer name is more than two edits from every setting, so it could never be accepted;
  // leaving early also keeps the distance table small.
  if (name.size() > kLongest) return nullptr;
  const Setting* best = nullptr;
  std::size_t best_distance = 0;
  bool tie = false;
  for (const Setting& s : kSettings) {
    const std::size_t distance = EditDistance(name, s.name);
    if (best == nullptr || distance < best_distance) {
      best = &s;
      best_distance = distance;
      // A closer name clears a tie among farther ones; only a tie at the final best distance
      // counts.
      tie = false;
    } else if (distance == best_distance) {
      tie = true;
    }
  }
  // "DisplayPath" may be two edits off, but "Colour1" with its seven letters only one.
  const std::size_t allowed = best != nullptr && best->name.size() >= 8 ? 2 : 1;
  if (best == nullptr || tie || best_distance > allowed) return nullptr;
  // "Colour20" names a colour that is not there; the nearest number is no
  // better a guess than any other.
  const auto letters = [](std::string_view word) {
    while (!word.empty() && word.back() >= '0' && word.back() <= '9') word.remove_suffix(1);
    return word;
  };
  // Applies only when the name ends in digits and the letters before them are right. "Color13" has
  // wrong letters, so it still leads to Colour13, one edit away.
  if (letters(name).size() < name.size() &&
      SameIgnoringAsciiCase(letters(name), letters(best->name)))
    return nullptr;
  return best;
}

}  // namespace

std::string ConfigRecordText(std::string_view stored) {
  // The copy outlives the loop, which takes views into it, and a short input prints its missing
  // bytes as zeros.
  const std::string record = FullRecord(stored);
  std::string text =
      "# trelk configuration record. Change a value and give the text to\n"
      "# \"trelk-config write\". Texts stand between double quotes; {NN} is the\n"
      "# byte of hexadecimal code NN. Colours: foreground, then background.\n";
  for (const Setting& s : kSettings) {
    const std::string name = Padded(std::string(s.name), kNameColumn) + "= ";
    switch (s.kind) {
      case Kind::kText: {
        text += "\n# " + std::string(s.name) + " (at most " + std::to_string(s.width) +
                " characters): " + std::string(s.what) + "\n";
        // Blanks cut off here are not lost: ApplyValue pads the text to the field's width again.
        text += name + Quoted(TrimRight(std::string_view(record).substr(s.offset, s.width))) + "\n";
        break;
      }
      case Kind::kOption: {
        if (s.offset == off::kMakeBulletin) text += "\n# Options\n";
        const unsigned c = Byte(record, s.offset);
        // A blank, quote, brace or "#" would be read back as something else when bare, so it is
        // quoted, as are bytes outside printable ASCII. A zero byte prints as "{00}" in quotes.
        const bool bare = c > 32 && c <= 126 && c != '"' && c != '{' && c != '#';
        const std::string value = bare ? std::string(1, static_cast<char>(c))
                                       : Quoted(std::string_view(record).substr(s.offset, 1));
        text += name + Padded(value, kValueColumn - 1) + " # " + OptionComment(s, c) + "\n";
        break;
      }
      case Kind::kColour: {
        if (s.entry == 1) text += "\n# Colours of the header files\n";
        if (s.entry == 13) text += "\n# Colours of the Bulletin and the directory lists\n";
        const std::size_t offset = ColourPairOffset(s.entry);
        // Numbers are printed unsigned, so a stored -1 shows as 65535; ColourNumber turns either
        // form into the same word.
        const std::uint16_t fore = RecordWord(record, offset);
        const std::uint16_t back = RecordWord(record, offset + 2);
        const std::string value = std::to_string(fore) + " " + std::to_string(back);
        // The value keeps the record's order, foreground first, while the @X code in the comment
        // puts background first as ColourCode does. The pair "11 1" is described as "light cyan on
        // blue".
        text += name + Padded(value, kValueColumn - 1) + " # @X" +
                HexText(static_cast<std::int16_t>(back)) +
                HexText(static_cast<std::int16_t>(fore)) + " " + ColourName(fore) + " on " +
                ColourName(back) + "; " + std::string(s.what) + "\n";
        break;
      }
    }
  }
  return text;
}

// Well-formed UTF-8 passes unchanged, and each other byte or ASCII control becomes {NN}. Braces in
// the input are not escaped, so this is for display and cannot be reversed.
std::string ShownText(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    // The length of a well-formed UTF-8 sequence starting here, or 0.
    std::size_t length = 0;
    if (c >= 0x20 && c < 0x7F) {
      length = 1;
    } else if (c >= 0xC2 && c <= 0xF4) {
      // First bytes C0 and C1 could only start overlong forms and those above F4 lie past
      // Unicode's end, so the range tested above leaves them out.
      const std::size_t want = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      length = want;
      for (std::size_t k = 1; k < want; ++k) {
        // Past the end of the input next is 0, which is no continuation byte, so a sequence cut
        // short fails.
        const auto next = i + k < bytes.size() ? static_cast<unsigned char>(bytes[i + k]) : 0;
        bool ok = (next & 0xC0) == 0x80;
        // No overlong forms, no surrogates, nothing past U+10FFFF.
        if (k == 1 && c == 0xE0) ok = ok && next >= 0xA0;
        if (k == 1 && c == 0xED) ok = ok && next < 0xA0;
        if (k == 1 && c == 0xF0) ok = ok && next >= 0x90;
        if (k == 1 && c == 0xF4) ok = ok && next < 0x90;
        // Once cleared, length stays 0 for this sequence, whatever the later bytes are.
        if (!ok) length = 0;
      }
    }
    if (length == 0) {
      shown += '{';
      shown += kHex[c >> 4];
      shown += kHex[c & 15];
      shown += '}';
      // Only one byte is skipped, so reading can pick up again at the very next one. A final E2 82
      // shows as {E2}{82}.
      ++i;
    } else {
      shown.append(bytes.substr(i, length));
      i += length;
    }
  }
  return shown;
}

bool ApplyConfigText(std::string_view text, std::string_view base, std::string* out,
                     std::vector<ConfigTextError>* errors) {
  // The outcome is judged by this list being empty at the end, so entries from an earlier call
  // must go.
  errors->clear();
  // Starting from base means that settings the text does not mention, and the reserved bytes, keep
  // their values.
  std::string record = FullRecord(base);
  // Editors that save UTF-8 may put a byte-order mark first; it is no text.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // Keyed by the table's spelling, not the line's, so "boardtitle" and "BoardTitle" count as the
  // same setting.
  std::map<std::string_view, int> seen;  // setting name -> line
  int line_number = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    // A last line without a newline runs to the end of the text; pos then goes one past it and the
    // loop stops.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = TrimBlanks(text.substr(pos, end - pos));
    pos = end + 1;
    // Counted before blank and comment lines are skipped, so the numbers match those in an editor.
    ++line_number;
    if (line.empty() || line[0] == '#') continue;

    // A bad line is noted and the next one read, so that one pass tells
    // every line to mend.
    const auto fail = [&](std::string message) {
      // Messages may quote parts of the user's line, so they pass through ShownText and raw
      // control bytes never reach the output.
      errors->push_back(ConfigTextError{line_number, ShownText(message)});
    };
    // The first "=" splits the line; any later one belongs to the value, as in a path containing
    // it.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      fail("no \"=\": a setting is a name, \"=\" and its value");
      continue;
    }
    const std::string_view name = TrimBlanks(line.substr(0, equals));
    const Setting* setting = FindSetting(name);
    if (setting == nullptr) {
      std::string message = "unknown setting \"" + std::string(name) + "\"";
      if (const Setting* near = NearestSetting(name)) {
        message += " (did you mean " + std::string(near->name) + "?)";
      }
      fail(message);
      continue;
    }
    // The name is noted before its value is read, so a second setting is a duplicate even when the
    // first one's value was refused.
    if (const auto [it, fresh] = seen.emplace(setting->name, line_number); !fresh) {
      fail(std::string(setting->name) + " is set twice (first on line " +
           std::to_string(it->second) + ")");
      continue;
    }
    LineParser parser(line.substr(equals + 1));
    std::string message;
    if (!ApplyValue(*setting, parser, record, &message)) {
      fail(message);
      continue;
    }
    // After the value only blanks or a comment may follow. The record already holds the new value
    // here, but the noted error keeps it from being handed out.
    parser.SkipBlanks();
    if (!parser.AtEnd() && parser.Peek() != '#') {
      fail("unexpected text after the value: " + std::string(parser.Rest()));
    }
  }
  // On failure *out is left untouched.
  if (!errors->empty()) return false;
  *out = std::move(record);
  return true;
}

bool ApplyConfigText(std::string_view text, std::string_view base, std::string* out,
                     ConfigTextError* error) {
  std::vector<ConfigTextError> errors;
  if (ApplyConfigText(text, base, out, &errors)) return true;
  *error = errors.front();
  return false;
}

bool LooksLikeConfigText(std::string_view bytes) {
  // Text has no zero bytes, while a binary record often does, so one is enough to say no.
  if (bytes.find('\0') != std::string_view::npos) return false;
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = TrimBlanks(bytes.substr(pos, end - pos));
    pos = end + 1;
    const std::size_t equals = line.find('=');
    if (line.empty() || line[0] == '#' || equals == std::string_view::npos) continue;
    // A single known name before an "=" settles it. The value is not checked, so a text with
    // mistakes still counts as text and can get proper error messages.
    if (FindSetting(TrimBlanks(line.substr(0, equals))) != nullptr) return true;
  }
  return false;
}

std::string InitialConfigRecord() {
  // Blanks rather than zeros as the base: the reserved bytes and SpareOption, which the text below
  // does not set, stay blank.
  std::string record(kConfigRecordSize, ' ');
  // Going through the parser gives the defaults the same checks and padding as a user's text. A
  // backslash is no escape there, so the quote after "DISPLAY\" closes the path.
  const std::string_view text =
      "BoardTitle = \"MY BOARD\"\n"
      "DisplayPath = \"C:\\BBS\\DISPLAY\\\"\n"
      "BulletinPath = \"C:\\BBS\\BULLETIN.TXT\"\n"
      "MakeBulletin = Y\nMakeDirList = Y\nTitleInclude = N\nRecentUploads = Y\n"
      "PrivateUploads = Y\nMakeAllFiles = Y\nKeepBackups = Y\n"
      "Colour1 = 11 1\nColour2 = 14 1\nColour3 = 15 1\nColour4 = 10 1\n"
      "Colour5 = 13 1\nColour6 = 11 1\nColour7 = 15 1\nColour8 = 14 1\n"
      "Colour13 = 9 0\nColour14 = 14 0\nColour15 = 11 0\nColour16 = 10 0\n"
      "Colour17 = 15 0\nColour18 = 11 0\nColour19 = 14 0\n";
  std::string initial;
  ConfigTextError error;
  // The result is not looked at, so the text above must stay valid: initial is filled only when
  // every line is accepted.
  ApplyConfigText(text, record, &initial, &error);
  return initial;
}

}  // namespace trelk
