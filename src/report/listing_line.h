// Reading a listing line: the columns the system reads, FieldValue, and the
// two tests for a file line (the tally's, and the listing copy's test for the
// first file line).
//
//  columns  field
//     1     first character of the file name
//   15-21   file size (FieldValue)
//   24-30   "DELETED"
//   24-31   "OFF-LINE", or the date (FieldValue, leading blanks removed;
//           read as MM-DD-YY by ListingDate)
#pragma once

#include <optional>
#include <string_view>

#include "base/calendar.h"
#include "base/tallies.h"

namespace trelk {

// Columns first .. first + width - 1 (1-based) of line; shorter or empty past
// the line's end.
std::string_view LineColumns(std::string_view line, int first, int width);

// The numeric reading of a text field: blanks, tabs, CR and LF skipped
// anywhere; an optional sign; digits with at most one point; an optional
// exponent (E or D, either case); stops at the first character that cannot
// continue the number; no digits reads 0. "&H" starts a base-16 number,
// "&O" or "&" and a digit a base-8 number.
double FieldValue(std::string_view field);

// The tally's test: kNotAFile, or the status of the file the line describes.
FileStatus FileLineStatus(std::string_view line);

// The tally's count of one line: a file line adds one file and its size
// (columns 15 to 21, added in floating point and the sum stored rounded,
// ties to even, so that fractional sizes add up as the board's totals did)
// to the entry of its status. False for a line that is no file line.
bool CountFileLine(std::string_view line, Tallies& tallies);

// The listing copy's test for the first file line.
bool IsFirstFileLine(std::string_view line);

// The file's date in columns 24 to 31: MM-DD-YY, the month's first digit
// possibly a blank; the years 80 to 99 are 1980 to 1999, 00 to 79 are 2000
// to 2079. Nothing when the columns hold no such date of the calendar (a
// status word, a size that pushed the date aside, 02-30-95).
std::optional<CalendarDate> ListingDate(std::string_view line);
// The same reading without the calendar's test: any digits in the MM-DD-YY
// form (13-45-99 reads as month 13, day 45 of 1999).
std::optional<CalendarDate> ListingDateField(std::string_view line);

}  // namespace trelk
