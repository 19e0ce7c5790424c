/*
 * Turns the run's date and a number of days into two comparable keys, against which Holds tests
 * listing dates.
 */
#include "report/new_files_window.h"

#include <cstdint>

namespace trelk {

namespace {

int DateKey(const CalendarDate& date) { return date.year * 10000 + date.month * 100 + date.day; }

}  // namespace

NewFilesWindow::NewFilesWindow(const CalendarDate& run_date, int days) {
  const std::int64_t today = DayNumber(run_date);
  since = DateOfDayNumber(today - days);
  first_key = DateKey(since);
  last_key = DateKey(DateOfDayNumber(today + 1));
}

bool NewFilesWindow::Holds(const CalendarDate& date) const {
  const int key = DateKey(date);
  // 19950230 lies between 19950228 and 19950301, so the range alone would accept it.
  return key >= first_key && key <= last_key && IsValidDate(date);
}

}  // namespace trelk
