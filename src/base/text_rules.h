// The text rules every writer, reader and screen operation uses: how numbers
// become text, whole numbers, colour digits, date and time texts, repeated
// characters, centring and trimming. Text is single bytes of code page 437.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fsys/clock.h"
#include "fsys/dos_text.h"

namespace trelk {

// Numbers as text: a sign position ("-" or blank) and the digits; NumberText
// adds one trailing blank. A single shows at most 7 significant digits and
// switches to exponent form from 10,000,000 on (1E+07, 1.234568E+07) and for
// small values below .0000001 (1.5E-07). Integers show all their digits.
std::string NumberString(float value);
std::string NumberString(std::int32_t value);
std::string NumberString(std::int64_t value);
std::string NumberText(float value);
std::string NumberText(std::int32_t value);
std::string NumberText(std::int64_t value);

// A number in a picture such as "####", "#####", "############,",
// "############,        " or "############, ": right-aligned in the digit
// field (grouped by thousands when the field ends in ","), rounded half away
// from zero, then the literal tail. A text 1 to 4 positions too wide is "%"
// and the text; 5 or more too wide, "%" and the exponent form.
std::string PictureField(float value, std::string_view picture);
std::string PictureField(std::int32_t value, std::string_view picture);
std::string PictureField(std::int64_t value, std::string_view picture);

// Nearest whole number, ties to even (0.5 gives 0, 1.5 gives 2, -0.5 gives 0).
// Fails with code 6 when the result does not fit the target type.
std::int16_t RoundHalfEven16(double value);
std::int32_t RoundHalfEven32(double value);
std::int64_t RoundHalfEven64(double value);

// Upper-case hexadecimal digits of the value taken as unsigned 16-bit, no
// leading zeros (0 gives "0", -1 gives "FFFF").
std::string HexText(std::int32_t value);

// MM-DD-YYYY, 10 characters.
std::string DateText(const ClockReading& now);
// HH:MM:SS, rounded to the whole second (hundredths of 50 or more add one,
// carrying into minutes and hours; the last half second before midnight gives
// 24:00:00, the date is not advanced).
std::string TimeText(const ClockReading& now);

// count copies of c. A negative count fails with code 5.
std::string RepeatChar(int count, unsigned char c);
// count copies of the first character of text; an empty text or a negative
// count fails with code 5.
std::string RepeatChar(int count, std::string_view text);

// The left and right fill counts that centre a text of length characters in a
// 79-character box line: frame, left, text, right, frame. For 0 to 77 they add
// up to 77 - length.
struct Centring {
  int left = 0;
  int right = 0;
};
Centring CentringCounts(int length);

// Code page 437 box-drawing codes used by the writers.
namespace box {
inline constexpr unsigned char kTopLeft = 201, kTopRight = 187, kBottomLeft = 200,
                               kBottomRight = 188, kVertical = 186, kHorizontal = 205,
                               kSingleHorizontal = 196, kSingleTeeLeft = 199, kSingleTeeRight = 182,
                               kDoubleTeeLeft = 204, kDoubleTeeRight = 185, kTeeDown = 203,
                               kTeeUp = 202, kProgressMark = 254, kFormFeed = 12;
}  // namespace box

// The characters the writers draw their boxes and rules with: code page 437
// frame characters, or plain ASCII for callers whose terminals have no IBM
// graphics (single lines "-" and "|", double horizontal lines "=", double
// vertical lines "|", corners and junctions "+"). Text inside the boxes is the
// same either way.
struct BoxChars {
  unsigned char top_left, top_right, bottom_left, bottom_right, vertical, horizontal,
      single_horizontal, single_tee_left, single_tee_right, double_tee_left, double_tee_right,
      tee_down, tee_up;
};
inline constexpr BoxChars kCp437Boxes{
    box::kTopLeft,        box::kTopRight,      box::kBottomLeft,       box::kBottomRight,
    box::kVertical,       box::kHorizontal,    box::kSingleHorizontal, box::kSingleTeeLeft,
    box::kSingleTeeRight, box::kDoubleTeeLeft, box::kDoubleTeeRight,   box::kTeeDown,
    box::kTeeUp};
inline constexpr BoxChars kAsciiBoxes{'+', '+', '+', '+', '|', '=', '-',
                                      '+', '+', '+', '+', '+', '+'};

}  // namespace trelk
