/*
 * Pins down the text and rounding rules that output depends on: numbers as plain text and in
 * picture fields, rounding to integers, hexadecimal, date and time, repeated characters, centring,
 * trimming and upper case. Most tests are tables of inputs and exact expected results run through
 * one loop, so blanks and signs count as much as digits. Rules that end in a failure go through
 * FailureCodeOf, which turns a thrown Failure into a code that can be compared. The tests share no
 * state and may run in any order.
 */
#include "base/text_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "fsys/failure.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::Escaped;

// The failure code the call throws, or -1 when it returns normally.
int FailureCodeOf(const std::function<void()>& call) {
  // Just Failure is caught. Another exception type passes through and fails the test instead of
  // being taken for a code.
  try {
    call();
  } catch (const Failure& failure) {
    return failure.code();
  }
  return -1;
}

TEST(NumberString, SingleFollowsSevenDigitFixedAndExponentForms) {
  struct Case {
    float value;
    const char* expected;
  };
  // A blank holds the place of the minus sign, and negative zero has none. Whole numbers stay
  // fixed up to seven digits, so 9999999 is plain and 10000000 becomes 1E+07. Fractions stay fixed
  // while seven places after the point are enough: .0000012 fits, but 0.00000015 needs eight and
  // becomes 1.5E-07, and likewise 0.01234567 becomes 1.234567E-02.
  const Case cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {7.0f, " 7"},
      {-3.0f, "-3"},
      {1000.0f, " 1000"},
      {1200000.0f, " 1200000"},
      {1234567.0f, " 1234567"},
      {9999999.0f, " 9999999"},
      {10000000.0f, " 1E+07"},
      {12345678.0f, " 1.234568E+07"},
      {-12345678.0f, "-1.234568E+07"},
      // The single nearest 1E+11 is 99999997952: the rounding to seven
      // digits carries through all of them.
      {1e11f, " 1E+11"},
      {123.456f, " 123.456"},
      {0.5f, " .5"},
      {-0.5f, "-.5"},
      {0.1f, " .1"},
      {0.01f, " .01"},
      {1.0f / 3.0f, " .3333333"},
      {2.0f / 3.0f, " .6666667"},
      {0.0000012f, " .0000012"},
      {0.0000001f, " .0000001"},
      {0.00000015f, " 1.5E-07"},
      {-0.00000015f, "-1.5E-07"},
      {0.00000012f, " 1.2E-07"},
      {0.01234567f, " 1.234567E-02"},
      {std::numeric_limits<float>::max(), " 3.402823E+38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberString(c.value), c.expected) << "value " << c.value;
    // NumberText is the same string with one blank behind it.
    EXPECT_EQ(NumberText(c.value), std::string(c.expected) + " ") << "value " << c.value;
  }
}

// Unlike singles, integers never change to exponent form here, even at ten or nineteen digits. The
// smallest values are included because their magnitude does not fit the same signed type.
TEST(NumberString, IntegersShowAllDigits) {
  EXPECT_EQ(NumberText(std::int32_t{0}), " 0 ");
  EXPECT_EQ(NumberText(std::int32_t{53}), " 53 ");
  EXPECT_EQ(NumberText(std::int32_t{-7}), "-7 ");
  EXPECT_EQ(NumberText(std::int32_t{2147483647}), " 2147483647 ");
  EXPECT_EQ(NumberString(std::numeric_limits<std::int32_t>::min()), "-2147483648");
  EXPECT_EQ(NumberString(std::int64_t{12345678901}), " 12345678901");
  EXPECT_EQ(NumberString(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(NumberText(std::int64_t{-40}), "-40 ");
  // A 16-bit value goes through the 32-bit overload.
  EXPECT_EQ(NumberText(std::int16_t{-32768}), "-32768 ");
}

TEST(PictureField, IntegersFillFieldOrOverflow) {
  struct Case {
    std::int64_t value;
    const char* picture;
    const char* expected;
  };
  // The comma groups thousands and also counts as a position, so "############," is 13 wide; text
  // behind it is copied unchanged. A number up to four positions too wide is written out in full
  // after a %. Beyond that, with P positions, P - 1 digits remain: 123456789 in "####" needs nine
  // positions, five too many, and gives 123E+06. Rounding may carry: 999600000 is 999.6 millions,
  // which rounds to 1000 and is written as 100E+07.
  const Case cases[] = {
      {0, "############,", "            0"},
      {5000, "############,", "        5,000"},
      {1234567, "############,", "    1,234,567"},
      {2147483647, "############,", "2,147,483,647"},
      {-5000, "############,", "       -5,000"},
      {5000, "############,        ", "        5,000        "},
      {5000, "############, ", "        5,000 "},
      {1000, "####", "1000"},
      {1001, "####", "1001"},
      {12, "####", "  12"},
      {-12, "####", " -12"},
      {-999, "####", "-999"},
      // One to four positions too wide: the field grows.
      {10000, "####", "%10000"},
      {-1000, "####", "%-1000"},
      {12345678, "####", "%12345678"},
      {123456, "#####", "%123456"},
      {-2147483647, "############,", "%-2,147,483,647"},
      {-2147483647, "############, ", "%-2,147,483,647 "},
      // Five or more: P - 1 digits and a power of ten.
      {1000000000, "#####", "% 1000E+06"},
      {123456789, "####", "% 123E+06"},
      {-12345678, "####", "%-123E+05"},
      {999600000, "####", "% 100E+07"},
      {123450000, "####", "% 123E+06"},
      {123550000, "####", "% 124E+06"},
      {1234567890123456, "############,", "% 123456789012E+04"},
      {1234567890123456, "############,        ", "% 123456789012E+04        "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PictureField(c.value, c.picture), c.expected)
        << c.value << " in \"" << c.picture << "\"";
    // The 32-bit overload has to agree, but only values that survive the cast can be put to it.
    if (c.value >= std::numeric_limits<std::int32_t>::min() &&
        c.value <= std::numeric_limits<std::int32_t>::max()) {
      EXPECT_EQ(PictureField(static_cast<std::int32_t>(c.value), c.picture), c.expected)
          << c.value << " in \"" << c.picture << "\" (32-bit)";
    }
  }
}

TEST(PictureField, SinglesRoundHalfAwayFromZero) {
  struct Case {
    float value;
    const char* picture;
    const char* expected;
  };
  // Rounding comes before the width is judged: 9999.5 becomes 10000, which no longer fits four
  // positions. A value that rounds to zero loses its minus sign, as -0.4 shows.
  const Case cases[] = {
      {2.5f, "####", "   3"},
      {0.5f, "####", "   1"},
      {0.4f, "####", "   0"},
      {-0.4f, "####", "   0"},
      {-2.5f, "####", "  -3"},
      {-0.5f, "####", "  -1"},
      {9999.5f, "####", "%10000"},
      {1234.5f, "############,", "        1,235"},
      {3.0f, "############,        ", "            3        "},
      {1e9f, "#####", "% 1000E+06"},
      // The single nearest 1E+20 is 100000002004087734272.
      {1e20f, "############,", "% 100000002004E+09"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PictureField(c.value, c.picture), c.expected)
        << c.value << " in \"" << c.picture << "\"";
  }
}

// Ties go to the even neighbour here, unlike in PictureField: 2.5 gives 2 in this test and 3 in a
// picture. Values that are not ties go to the nearest whole number.
TEST(RoundHalfEven, TiesGoToEvenNeighbour) {
  struct Case {
    double value;
    std::int64_t expected;
  };
  const Case cases[] = {
      {0.5, 0},   {1.5, 2},   {2.5, 2},    {32.5, 32},     {33.5, 34}, {-0.5, 0},
      {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5000001, 3}, {-2.6, -3}, {7.0, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundHalfEven16(c.value), c.expected) << c.value;
    EXPECT_EQ(RoundHalfEven32(c.value), c.expected) << c.value;
    EXPECT_EQ(RoundHalfEven64(c.value), c.expected) << c.value;
  }
}

// The range applies to the rounded result. 32767.4 comes down to 32767 and fits, while 32767.5 is
// a tie that goes to the even 32768 and overflows. At the lower end -32768.5 goes to the even
// -32768 and fits, but -32768.6 becomes -32769.
TEST(RoundHalfEven, OutOfRangeFailsWithOverflow) {
  EXPECT_EQ(RoundHalfEven16(32767.4), 32767);
  EXPECT_EQ(RoundHalfEven16(-32768.5), -32768);
  EXPECT_EQ(RoundHalfEven16(32767.0), 32767);  // whole numbers at the bounds
  EXPECT_EQ(RoundHalfEven16(-32768.0), -32768);
  EXPECT_EQ(FailureCodeOf([] { RoundHalfEven16(32768.0); }), kOverflow);
  EXPECT_EQ(FailureCodeOf([] { RoundHalfEven32(-2147483649.0); }), kOverflow);
  EXPECT_EQ(FailureCodeOf([] { RoundHalfEven16(32767.5); }), kOverflow);
  EXPECT_EQ(FailureCodeOf([] { RoundHalfEven16(-32768.6); }), kOverflow);
  EXPECT_EQ(RoundHalfEven32(-2147483648.5), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(FailureCodeOf([] { RoundHalfEven32(2147483647.5); }), kOverflow);
  EXPECT_EQ(RoundHalfEven64(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min());
  // This is 2 to the power 63, one more than the largest 64-bit value; its negative, checked
  // above, is still in range.
  EXPECT_EQ(FailureCodeOf([] { RoundHalfEven64(9223372036854775808.0); }), kOverflow);
  // NaN and infinity have no whole number to round to and fail with the same code.
  EXPECT_EQ(FailureCodeOf([] { RoundHalfEven32(std::nan("")); }), kOverflow);
  EXPECT_EQ(FailureCodeOf([] { RoundHalfEven16(HUGE_VAL); }), kOverflow);
}

TEST(HexText, UpperCaseDigitsOfUnsigned16Bits) {
  struct Case {
    std::int32_t value;
    const char* expected;
  };
  // The low 16 bits count, without leading zeros: -1 gives FFFF, and 65546 leaves 10, which is A.
  const Case cases[] = {
      {0, "0"},        {7, "7"},         {14, "E"},         {15, "F"},
      {16, "10"},      {255, "FF"},      {4096, "1000"},    {-1, "FFFF"},
      {65535, "FFFF"}, {-32768, "8000"}, {65536 + 10, "A"},
  };
  for (const Case& c : cases) EXPECT_EQ(HexText(c.value), c.expected) << c.value;
}

TEST(DateText, MonthDayYear) {
  ClockReading now;
  now.year = 2024;
  now.month = 3;
  now.day = 7;
  // Month and day are padded to two digits.
  EXPECT_EQ(DateText(now), "03-07-2024");
}

TEST(TimeText, RoundsToWholeSecondWithCarry) {
  struct Case {
    int hour, minute, second, hundredths;
    const char* expected;
  };
  // Fifty hundredths or more add a second, and the carry runs through minutes and hours. It stops
  // at the hour: half a second before midnight reads 24:00:00, not 00:00:00.
  const Case cases[] = {
      {0, 0, 0, 0, "00:00:00"},     {9, 5, 3, 49, "09:05:03"},    {9, 5, 3, 50, "09:05:04"},
      {12, 34, 59, 50, "12:35:00"}, {12, 59, 59, 99, "13:00:00"}, {23, 59, 59, 49, "23:59:59"},
      {23, 59, 59, 50, "24:00:00"},
  };
  for (const Case& c : cases) {
    ClockReading now;
    now.hour = c.hour;
    now.minute = c.minute;
    now.second = c.second;
    now.hundredths = c.hundredths;
    EXPECT_EQ(TimeText(now), c.expected) << c.expected;
  }
}

TEST(RepeatChar, RepeatsCodeOrFirstCharacter) {
  // The cast picks the overload that takes a character code; the string_view overload repeats the
  // first character of its text.
  EXPECT_EQ(RepeatChar(3, static_cast<unsigned char>('x')), "xxx");
  EXPECT_EQ(RepeatChar(0, static_cast<unsigned char>('x')), "");
  EXPECT_EQ(Escaped(RepeatChar(4, box::kHorizontal)), "\\xCD\\xCD\\xCD\\xCD");
  EXPECT_EQ(RepeatChar(3, std::string_view("ab")), "aaa");
  EXPECT_EQ(RepeatChar(0, std::string_view("ab")), "");
}

TEST(RepeatChar, NegativeCountOrEmptyTextFails) {
  EXPECT_EQ(FailureCodeOf([] { RepeatChar(-1, static_cast<unsigned char>('x')); }),
            kIllegalFunctionCall);
  EXPECT_EQ(FailureCodeOf([] { RepeatChar(-1, std::string_view("a")); }), kIllegalFunctionCall);
  EXPECT_EQ(FailureCodeOf([] { RepeatChar(2, std::string_view()); }), kIllegalFunctionCall);
  // An empty text fails even for a count of 0, although a count of 0 with a real text gives an
  // empty string.
  EXPECT_EQ(FailureCodeOf([] { RepeatChar(0, std::string_view()); }), kIllegalFunctionCall);
}

TEST(CentringCounts, ListedLengths) {
  struct Case {
    int length, left, right;
  };
  // The two sides share the 77 columns between the borders. The left counts listed equal 38 less
  // half the length, with ties rounded to even: for 11, 5.5 becomes 6 and leaves 32, and the right
  // side gets the other 34; for 13, 6.5 becomes 6 and both sides get 32.
  const Case cases[] = {
      {0, 38, 39},  {10, 33, 34}, {11, 32, 34}, {12, 32, 33},
      {13, 32, 32}, {34, 21, 22}, {40, 18, 19}, {77, 0, 0},
  };
  for (const Case& c : cases) {
    const Centring counts = CentringCounts(c.length);
    EXPECT_EQ(counts.left, c.left) << c.length;
    EXPECT_EQ(counts.right, c.right) << c.length;
  }
}

TEST(CentringCounts, FillsBoxLineForEveryLength) {
  for (int length = 0; length <= 77; ++length) {
    const Centring counts = CentringCounts(length);
    // The two ones are the border characters, so the full line is 79 columns for each length from
    // 0 to 77.
    EXPECT_EQ(1 + counts.left + length + counts.right + 1, 79) << length;
    EXPECT_GE(counts.left, 0) << length;
    EXPECT_LE(counts.left, counts.right) << length;
    // The sides can differ by two, as they do for length 11, so a bound of one would be too
    // strict.
    EXPECT_LE(counts.right - counts.left, 2) << length;
  }
}

// Only the space character is removed. A tab at an end stays and also shields the spaces behind
// it, so "\t a \t" comes back unchanged.
TEST(Trim, RemovesBlanksOnly) {
  EXPECT_EQ(TrimRight("  a b  "), "  a b");
  EXPECT_EQ(TrimLeft("  a b  "), "a b  ");
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(Trim("\t a \t"), "\t a \t");
  EXPECT_EQ(TrimLeft("  \ta"), "\ta");
  EXPECT_EQ(Trim("    "), "");
  EXPECT_EQ(Trim(""), "");
}

TEST(UpperAscii, ChangesOnlyLettersAToZ) {
  // The brace and the backquote are the neighbours of z and a, so a range one too wide would show.
  // The bytes 84 and A4 lie outside ASCII and stay as they are.
  EXPECT_EQ(Escaped(UpperAscii("abz{`AZ09\x84\xa4")), "ABZ{`AZ09\\x84\\xA4");
}

}  // namespace
}  // namespace trelk
