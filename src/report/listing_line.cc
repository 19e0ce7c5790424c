#include "report/listing_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/text_rules.h"
#include "fsys/dos_text.h"

namespace trelk {

namespace {

// Characters a numeric field may hold anywhere without ending the number.
bool IsSkipped(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// Walks a field, passing over the characters that never end a number.
class FieldCursor {
 public:
  explicit FieldCursor(std::string_view field) : field_(field) {}

  // The next significant character, or -1 at the field's end.
  int Peek() {
    while (pos_ < field_.size() && IsSkipped(static_cast<unsigned char>(field_[pos_]))) ++pos_;
    return pos_ < field_.size() ? static_cast<unsigned char>(field_[pos_]) : -1;
  }
  void Advance() { ++pos_; }
  std::size_t position() const { return pos_; }
  void Rewind(std::size_t pos) { pos_ = pos; }

 private:
  std::string_view field_;
  std::size_t pos_ = 0;
};

// "&H1F", "&O17", "&17": a whole number in base 16 or 8; the cursor stands
// after the ampersand.
double BasedValue(FieldCursor& cursor) {
  int c = cursor.Peek();
  int base = 8;
  if (c == 'H' || c == 'h') {
    base = 16;
    cursor.Advance();
  } else if (c == 'O' || c == 'o') {
    cursor.Advance();
  } else if (!IsDigit(c)) {
    return 0;
  }
  double value = 0;
  for (;;) {
    const int digit = HexDigitValue(cursor.Peek());
    if (digit < 0 || digit >= base) break;
    value = value * base + digit;
    cursor.Advance();
  }
  return value;
}

// The power of ten of the first significant digit of a gathered number
// ("-0.05e3" gives 1, "120" gives 2), held to +-1e9: whether a number out of
// the double's range is too large or too small. The mantissa alone decides
// nothing: "0.000...1" underflows without an exponent, "1000...0e-5" can
// overflow with a negative one.
long long DecimalMagnitude(std::string_view text) {
  constexpr long long kLimit = 1000000000;
  std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  long long integer_digits = 0, leading_fraction_zeros = 0;
  bool significant = false, fraction = false;
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (text[i] == '.') {
      fraction = true;
    } else if (!fraction) {
      significant = significant || text[i] != '0';
      if (significant) integer_digits = std::min(integer_digits + 1, kLimit);
    } else if (!significant) {
      significant = text[i] != '0';
      if (!significant) leading_fraction_zeros = std::min(leading_fraction_zeros + 1, kLimit);
    }
  }
  long long magnitude = integer_digits > 0 ? integer_digits - 1 : -(leading_fraction_zeros + 1);
  if (i < text.size()) {  // the exponent: "e", an optional "-", digits
    ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative) ++i;
    long long exponent = 0;
    for (; i < text.size(); ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), kLimit);
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude;
}

// The field as nearly every size and date field is: an optional sign and up
// to 15 digits that no point or exponent follows (blanks anywhere). Such a
// number is read here directly; anything else is left to FieldValue's full
// reading.
bool PlainWholeNumber(std::string_view field, double* value) {
  FieldCursor cursor(field);
  int c = cursor.Peek();
  const bool negative = c == '-';
  if (c == '+' || c == '-') cursor.Advance();
  std::uint64_t whole = 0;
  int digits = 0;
  while (IsDigit(c = cursor.Peek())) {
    whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
    ++digits;
    cursor.Advance();
  }
  if (digits == 0 || digits > 15) return false;
  if (c == '.' || c == 'E' || c == 'e' || c == 'D' || c == 'd') return false;
  *value = negative ? -static_cast<double>(whole) : static_cast<double>(whole);
  return true;
}

// The tally's reading of a line as nearly every line of a listing is: at
// least 31 characters, the status columns "DELETED", "OFF-LINE" or a date's
// month ("MM-" or " M-"), and the size columns blanks and digits only. Sets
// *status and *size (the size field's value) as FileLineStatus and
// FieldValue read them; false for any other line, which they read in full.
bool CommonFileLine(std::string_view line, FileStatus* status, std::int64_t* size) {
  if (line.size() < 31) return false;
  const auto first = static_cast<unsigned char>(line[0]);
  if (first < 48 || first > 121) {
    *status = FileStatus::kNotAFile;
    return true;
  }
  if (line.compare(23, 7, "DELETED") == 0) {
    *status = FileStatus::kDeleted;
  } else if (line.compare(23, 8, "OFF-LINE") == 0) {
    *status = FileStatus::kOffLine;
  } else if ((line[23] == ' ' || IsDigit(line[23])) && IsDigit(line[24]) && line[25] == '-') {
    const int month = (line[23] == ' ' ? 0 : line[23] - '0') * 10 + (line[24] - '0');
    *status = month >= 1 ? FileStatus::kOnline : FileStatus::kNotAFile;
    if (month < 1) return true;
  } else {
    return false;
  }
  std::int64_t value = 0;
  for (std::size_t i = 14; i < 21; ++i) {
    const char c = line[i];
    if (IsDigit(c)) {
      value = value * 10 + (c - '0');
    } else if (c != ' ') {
      return false;
    }
  }
  *size = value;
  return true;
}

}  // namespace

std::string_view LineColumns(std::string_view line, int first, int width) {
  if (first < 1 || width <= 0) return {};
  const auto start = static_cast<std::size_t>(first - 1);
  if (start >= line.size()) return {};
  return line.substr(start, static_cast<std::size_t>(width));
}

double FieldValue(std::string_view field) {
  if (double plain = 0; PlainWholeNumber(field, &plain)) return plain;
  FieldCursor cursor(field);
  int c = cursor.Peek();
  if (c == '&') {
    cursor.Advance();
    return BasedValue(cursor);
  }

  // The number is gathered without the skipped characters into a plain
  // decimal text ("-12.5e3") and converted once, so that the reading is the
  // nearest double to what the field says.
  std::string text;
  if (c == '+' || c == '-') {
    if (c == '-') text += '-';
    cursor.Advance();
  }
  bool digits = false;
  bool point = false;
  for (;;) {
    c = cursor.Peek();
    if (IsDigit(c)) {
      text += static_cast<char>(c);
      digits = true;
    } else if (c == '.' && !point) {
      text += '.';
      point = true;
    } else {
      break;
    }
    cursor.Advance();
  }
  if (!digits) return 0;

  bool negative_exponent = false;
  c = cursor.Peek();
  // A plain whole number of up to 15 digits was read above
  // (PlainWholeNumber); what comes here has a point, an exponent letter or
  // more digits.
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    const std::size_t before = cursor.position();
    std::string exponent = "e";
    cursor.Advance();
    c = cursor.Peek();
    if (c == '+' || c == '-') {
      negative_exponent = c == '-';
      if (negative_exponent) exponent += '-';
      cursor.Advance();
    }
    bool exponent_digits = false;
    while (IsDigit(c = cursor.Peek())) {
      exponent += static_cast<char>(c);
      exponent_digits = true;
      cursor.Advance();
    }
    if (exponent_digits) {
      text += exponent;
    } else {
      negative_exponent = false;
      cursor.Rewind(before);
    }
  }

  double value = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(begin, end, value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large reads as infinity (which no whole-number target accepts),
    // too small as zero.
    const bool negative = !text.empty() && text[0] == '-';
    value = DecimalMagnitude(text) < 0 ? 0.0 : HUGE_VAL;
    if (negative) value = -value;
  } else if (result.ec != std::errc()) {
    value = 0;
  }
  return value;
}

FileStatus FileLineStatus(std::string_view line) {
  if (line.empty()) return FileStatus::kNotAFile;
  const auto first = static_cast<unsigned char>(line[0]);
  if (first < 48 || first > 121) return FileStatus::kNotAFile;
  if (LineColumns(line, 24, 7) == "DELETED") return FileStatus::kDeleted;
  if (LineColumns(line, 24, 8) == "OFF-LINE") return FileStatus::kOffLine;
  if (FieldValue(TrimLeft(LineColumns(line, 24, 8))) >= 1) return FileStatus::kOnline;
  return FileStatus::kNotAFile;
}

std::optional<CalendarDate> ListingDate(std::string_view line) {
  const std::optional<CalendarDate> date = ListingDateField(line);
  if (!date || !IsValidDate(*date)) return std::nullopt;
  return date;
}

std::optional<CalendarDate> ListingDateField(std::string_view line) {
  // Columns 24 to 31: positions 23 to 30 of the line.
  if (line.size() < 31 || line[25] != '-' || line[28] != '-') return std::nullopt;
  const auto digit = [&](std::size_t i) { return static_cast<unsigned>(line[i]) - '0'; };
  const unsigned month_tens = line[23] == ' ' ? 0 : digit(23);
  const unsigned month = digit(24), day_tens = digit(26), day = digit(27), year_tens = digit(29),
                 year = digit(30);
  // Any byte other than a digit gives a difference above 9.
  if (std::max({month_tens, month, day_tens, day, year_tens, year}) > 9) return std::nullopt;
  const int two_digit_year = static_cast<int>(year_tens * 10 + year);
  return CalendarDate{two_digit_year >= 80 ? 1900 + two_digit_year : 2000 + two_digit_year,
                      static_cast<int>(month_tens * 10 + month),
                      static_cast<int>(day_tens * 10 + day)};
}

bool IsFirstFileLine(std::string_view line) {
  if (line.empty()) return false;
  const auto first = static_cast<unsigned char>(line[0]);
  if (first <= 33 || first >= 122 || first == '%') return false;
  const bool status = LineColumns(line, 24, 7) == "DELETED" ||
                      LineColumns(line, 24, 8) == "OFF-LINE" ||
                      FieldValue(TrimLeft(LineColumns(line, 24, 8))) >= 1;
  if (!status) return false;
  return line.substr(0, 2) != "@X";
}

bool CountFileLine(std::string_view line, Tallies& tallies) {
  FileStatus status = FileStatus::kNotAFile;
  std::int64_t size = 0;
  if (!CommonFileLine(line, &status, &size)) {
    status = FileLineStatus(line);
    size = -1;
  }
  if (status == FileStatus::kNotAFile) return false;
  TallyEntry& entry = tallies.For(status);
  entry.file_count += 1;
  // A whole size added to a sum far from the double's limit of exact whole
  // numbers is the sum the rounding would give.
  constexpr std::int64_t kExact = std::int64_t{1} << 52;
  if (size >= 0 && entry.byte_sum < kExact && entry.byte_sum > -kExact) {
    entry.byte_sum += size;
  } else {
    entry.byte_sum =
        RoundHalfEven64(static_cast<double>(entry.byte_sum) + FieldValue(LineColumns(line, 15, 7)));
  }
  return true;
}

}  // namespace trelk
