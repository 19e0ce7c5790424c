#include "base/text_rules.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "fsys/failure.h"

namespace trelk {
namespace {

// A non-zero finite magnitude as decimal digits without leading zeros and the
// power of ten of the first digit: value = 0.d1d2... x 10^(point + 1).
struct Digits {
  std::string digits;
  int point = 0;  // power of ten of digits[0]
};

// The magnitude's exact decimal expansion rounded to 16 significant digits.
// magnitude must be finite and greater than zero.
Digits SixteenDigits(double magnitude) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.15e", magnitude);
  // buffer: d.ddddddddddddddde[+-]XX
  Digits out;
  out.digits.reserve(16);
  const char* p = buffer;
  for (; *p != 'e'; ++p) {
    if (*p != '.') out.digits.push_back(*p);
  }
  ++p;
  const bool negative_exponent = *p == '-';
  ++p;
  int exponent = 0;
  for (; *p != '\0'; ++p) exponent = exponent * 10 + (*p - '0');
  out.point = negative_exponent ? -exponent : exponent;
  return out;
}

// Adds one to the decimal digit string, carrying leftwards. Returns true when
// the carry runs off the left end (all nines): the string becomes 1 and zeros,
// one digit longer.
bool IncrementDigits(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
  return true;
}

// Keeps the first count digits, rounding half up on the first dropped digit.
// A carry off the left end raises the point by one; the result keeps count
// digits.
void RoundToSignificant(Digits& d, std::size_t count) {
  if (d.digits.size() <= count) return;
  const bool up = d.digits[count] >= '5';
  d.digits.resize(count);
  if (up && IncrementDigits(d.digits)) {
    d.digits.pop_back();
    ++d.point;
  }
}

std::string NonFiniteText(float value) {
  if (std::isnan(value)) return " NAN";
  return value < 0 ? "-INF" : " INF";
}

// Writes the decimal digits of value's magnitude so that they end at end;
// returns where they begin. 20 characters before end are enough.
char* PutMagnitudeDigits(std::int64_t value, char* end) {
  std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  char* p = end;
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  return p;
}

std::string MagnitudeDigits(std::int64_t value) {
  char buffer[24];
  char* const end = buffer + sizeof buffer;
  return std::string(PutMagnitudeDigits(value, end), end);
}

std::string IntegerString(std::int64_t value) {
  char buffer[24];
  char* const end = buffer + sizeof buffer;
  char* p = PutMagnitudeDigits(value, end);
  *--p = value < 0 ? '-' : ' ';
  return std::string(p, end);
}

// The magnitude of a single rounded to a whole number, half away from zero,
// on its 16-significant-digit expansion.
std::string WholeDigits(float value) {
  const double magnitude = std::fabs(static_cast<double>(value));
  if (magnitude == 0) return "0";
  Digits d = SixteenDigits(magnitude);
  if (d.point < 0) return d.point == -1 && d.digits[0] >= '5' ? "1" : "0";
  const auto whole_count = static_cast<std::size_t>(d.point) + 1;
  if (whole_count >= d.digits.size()) {
    return d.digits + std::string(whole_count - d.digits.size(), '0');
  }
  const bool up = d.digits[whole_count] >= '5';
  std::string whole = d.digits.substr(0, whole_count);
  if (up) IncrementDigits(whole);
  return whole;
}

struct Picture {
  int positions = 0;
  bool grouping = false;
  std::string_view tail;
};

// The digit field is the leading run of "#", plus a "," right after it, which
// is one more position and switches on grouping; the rest is literal.
Picture ParsePicture(std::string_view picture) {
  Picture out;
  std::size_t i = 0;
  while (i < picture.size() && picture[i] == '#') ++i;
  out.positions = static_cast<int>(i);
  if (i < picture.size() && picture[i] == ',') {
    out.grouping = true;
    ++out.positions;
    ++i;
  }
  out.tail = picture.substr(i);
  return out;
}

std::string Grouped(const std::string& digits) {
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

// Places a whole number (sign and magnitude digits without leading zeros) in
// the picture's field.
std::string FormatPicture(bool negative, const std::string& magnitude, std::string_view picture) {
  const Picture pic = ParsePicture(picture);
  if (magnitude == "0") negative = false;
  std::string text = (negative ? "-" : "") + (pic.grouping ? Grouped(magnitude) : magnitude);
  const auto width = static_cast<int>(text.size());
  std::string out;
  if (width <= pic.positions) {
    out.assign(static_cast<std::size_t>(pic.positions - width), ' ');
    out += text;
  } else if (width - pic.positions <= 4) {
    out = "%" + text;
  } else {
    // Exactly P - 1 significant digits and a power of ten; a one-position
    // field still shows one digit.
    const auto count = static_cast<std::size_t>(pic.positions > 1 ? pic.positions - 1 : 1);
    Digits d{magnitude, static_cast<int>(magnitude.size()) - 1};
    RoundToSignificant(d, count);
    d.digits.resize(count, '0');
    const int exponent = d.point + 1 - static_cast<int>(count);
    char exponent_text[16];
    std::snprintf(exponent_text, sizeof exponent_text, "E%c%02d", exponent < 0 ? '-' : '+',
                  std::abs(exponent));
    out = std::string("%") + (negative ? "-" : " ") + d.digits + exponent_text;
  }
  out += pic.tail;
  return out;
}

template <typename Int>
Int RoundHalfEvenTo(double value) {
  // The upper bound 2^(bits-1) is exact as a double; the lower bound is -2^(bits-1).
  constexpr double kLimit = -static_cast<double>(std::numeric_limits<Int>::min());
  // A whole number in range (every sum of whole file sizes) is itself.
  if (value >= -kLimit && value < kLimit) {
    const auto exact = static_cast<std::int64_t>(value);
    if (static_cast<double>(exact) == value) return static_cast<Int>(exact);
  }
  double whole = std::floor(value);
  const double fraction = value - whole;  // exact for every finite double
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0)) whole += 1;
  if (!(whole >= -kLimit && whole < kLimit)) {
    throw Failure(kOverflow, "round to whole number");
  }
  return static_cast<Int>(whole);
}

std::string TwoDigits(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return buffer;
}

}  // namespace

std::string NumberString(float value) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  if (value == 0) return " 0";
  // Whole numbers below 10,000,000 show all their digits, as the general
  // path below gives them; the line counters take this way once per line.
  if (const float magnitude = std::fabs(value);
      magnitude < 1e7f && std::trunc(magnitude) == magnitude) {
    return IntegerString(static_cast<std::int64_t>(value));
  }
  const std::string sign = value < 0 ? "-" : " ";
  Digits d = SixteenDigits(std::fabs(static_cast<double>(value)));
  RoundToSignificant(d, 7);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  const auto n = static_cast<int>(d.digits.size());
  const int e = d.point - (n - 1);  // power of ten of the last digit
  const int whole_count = n + e;
  std::string text;
  if (e >= -7 && whole_count <= 7) {
    if (e >= 0) {
      text = d.digits + std::string(static_cast<std::size_t>(e), '0');
    } else if (whole_count >= 1) {
      const auto split = static_cast<std::size_t>(whole_count);
      text = d.digits.substr(0, split) + "." + d.digits.substr(split);
    } else {
      text = "." + std::string(static_cast<std::size_t>(-whole_count), '0') + d.digits;
    }
  } else {
    text = d.digits.substr(0, 1);
    if (n > 1) text += "." + d.digits.substr(1);
    const int exponent = whole_count - 1;
    text += exponent < 0 ? "E-" : "E+";
    text += TwoDigits(std::abs(exponent));
  }
  return sign + text;
}

std::string NumberString(std::int32_t value) { return IntegerString(value); }
std::string NumberString(std::int64_t value) { return IntegerString(value); }
std::string NumberText(float value) { return NumberString(value) + " "; }
std::string NumberText(std::int32_t value) { return NumberString(value) + " "; }
std::string NumberText(std::int64_t value) { return NumberString(value) + " "; }

std::string PictureField(float value, std::string_view picture) {
  if (!std::isfinite(value))
    return "%" + NonFiniteText(value) + std::string(ParsePicture(picture).tail);
  return FormatPicture(value < 0, WholeDigits(value), picture);
}

std::string PictureField(std::int32_t value, std::string_view picture) {
  return FormatPicture(value < 0, MagnitudeDigits(value), picture);
}

std::string PictureField(std::int64_t value, std::string_view picture) {
  return FormatPicture(value < 0, MagnitudeDigits(value), picture);
}

std::int16_t RoundHalfEven16(double value) { return RoundHalfEvenTo<std::int16_t>(value); }
std::int32_t RoundHalfEven32(double value) { return RoundHalfEvenTo<std::int32_t>(value); }
std::int64_t RoundHalfEven64(double value) { return RoundHalfEvenTo<std::int64_t>(value); }

std::string HexText(std::int32_t value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  unsigned bits = static_cast<std::uint16_t>(value);
  std::string out;
  do {
    out.insert(out.begin(), kHex[bits % 16]);
    bits /= 16;
  } while (bits != 0);
  return out;
}

std::string DateText(const ClockReading& now) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", now.month, now.day, now.year);
  return buffer;
}

std::string TimeText(const ClockReading& now) {
  int hour = now.hour, minute = now.minute, second = now.second;
  if (now.hundredths >= 50) {
    if (++second == 60) {
      second = 0;
      if (++minute == 60) {
        minute = 0;
        ++hour;
      }
    }
  }
  return TwoDigits(hour) + ":" + TwoDigits(minute) + ":" + TwoDigits(second);
}

std::string RepeatChar(int count, unsigned char c) {
  if (count < 0) throw Failure(kIllegalFunctionCall, "repeat a character");
  return std::string(static_cast<std::size_t>(count), static_cast<char>(c));
}

std::string RepeatChar(int count, std::string_view text) {
  if (text.empty()) throw Failure(kIllegalFunctionCall, "repeat a character");
  return RepeatChar(count, static_cast<unsigned char>(text.front()));
}

Centring CentringCounts(int length) {
  // Single precision on purpose: the halves of odd lengths are exact ties that
  // the even rounding splits so that the two counts still add up.
  const auto l = static_cast<float>(length);
  const float h = (78.0f - l) / 2.0f;
  return {RoundHalfEven16(static_cast<double>(h - 1.0f)),
          RoundHalfEven16(static_cast<double>(78.0f - h - l))};
}

}  // namespace trelk
