// Calendar dates and their day numbers: dates compared and counted across
// months and years (the proleptic Gregorian calendar).
#pragma once

#include <cstdint>
#include <string>

namespace trelk {

struct CalendarDate {
  int year = 1970, month = 1, day = 1;
};

// Whether the month is 1 to 12 and the day within that month of that year.
bool IsValidDate(const CalendarDate& date);

// Days since 01-01-1970 (negative before it); the date must be valid.
std::int64_t DayNumber(const CalendarDate& date);
CalendarDate DateOfDayNumber(std::int64_t day_number);

// YYYY-MM-DD (ISO 8601), for records and feeds read by other programs.
std::string IsoDateText(const CalendarDate& date);

}  // namespace trelk
