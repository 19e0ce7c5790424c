/*
 * Checks the conversion between calendar dates and day numbers in both directions, and which dates
 * count as valid. Day 0 is 1 January 1970, and earlier days are negative.
 */
#include "base/calendar.h"

#include <gtest/gtest.h>

namespace trelk {
namespace {

TEST(Calendar, DayNumbersOfKnownDates) {
  struct Case {
    CalendarDate date;
    std::int64_t day;
  };
  // The 1980 entry is ten years of 365 days plus the leap days of 1972 and 1976: 3652.
  const Case cases[] = {
      {{1970, 1, 1}, 0},       {{1969, 12, 31}, -1},    {{2000, 2, 29}, 11016},
      {{2000, 3, 1}, 11017},   {{1980, 1, 1}, 3652},    {{2079, 12, 31}, 40176},
      {{2026, 12, 18}, 20805}, {{1600, 1, 1}, -135140},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayNumber(c.date), c.day) << c.date.year << "-" << c.date.month << "-" << c.date.day;
    const CalendarDate back = DateOfDayNumber(c.day);
    EXPECT_EQ(back.year, c.date.year);
    EXPECT_EQ(back.month, c.date.month);
    EXPECT_EQ(back.day, c.date.day);
  }
}

// Every day of 1900 to 2100 goes to its number and back, one after another.
TEST(Calendar, EveryDayFollowsTheOneBefore) {
  // Only this start comes from DayNumber; after it the test counts by itself, so a skipped or
  // repeated day shows. The range takes in 1900 and 2100, which have no leap day, and 2000, which
  // has one.
  std::int64_t expected = DayNumber({1900, 1, 1});
  for (int year = 1900; year <= 2100; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 31; ++day) {
        const CalendarDate date{year, month, day};
        if (!IsValidDate(date)) continue;
        ASSERT_EQ(DayNumber(date), expected) << year << "-" << month << "-" << day;
        const CalendarDate back = DateOfDayNumber(expected);
        ASSERT_TRUE(back.year == year && back.month == month && back.day == day) << expected;
        ++expected;
      }
    }
  }
  EXPECT_EQ(expected, DayNumber({2101, 1, 1}));
}

TEST(Calendar, ValidDates) {
  EXPECT_TRUE(IsValidDate({1996, 2, 29}));
  // 1900 divides by 100 but not by 400, so it is no leap year, unlike 2000.
  EXPECT_FALSE(IsValidDate({1900, 2, 29}));
  EXPECT_TRUE(IsValidDate({2000, 2, 29}));
  EXPECT_FALSE(IsValidDate({1995, 2, 29}));
  EXPECT_FALSE(IsValidDate({1995, 4, 31}));
  EXPECT_FALSE(IsValidDate({1995, 13, 1}));
  EXPECT_FALSE(IsValidDate({1995, 0, 1}));
  EXPECT_FALSE(IsValidDate({1995, 1, 0}));
  EXPECT_TRUE(IsValidDate({1995, 12, 31}));
}

}  // namespace
}  // namespace trelk
