// Which dates are new for the list of new files (--new-files DAYS): shared by
// the run's list and the site's pages of new files.
#pragma once

#include "base/calendar.h"

namespace trelk {

// The dates a new file may carry: from the run's date less DAYS days up to
// one day after the run's date (an upload dated by a clock a little ahead).
struct NewFilesWindow {
  NewFilesWindow(const CalendarDate& run_date, int days);

  CalendarDate since;
  // The first and the last date as year * 10000 + month * 100 + day: dates
  // compare as these numbers do.
  int first_key = 0, last_key = 0;

  // Whether a date read from a listing (not yet checked against the
  // calendar) is a date of the window.
  bool Holds(const CalendarDate& date) const;
};

}  // namespace trelk
