// The text of the list of new files (NEWFILES.TXT) in the style of the
// Bulletin's boxes: the head (board title, the period, the run's moment), the
// heading of each directory's new files, and the closing box with the totals.
// The operator's head and end files stand around it; the file lines between
// the headings are the listings' own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/calendar.h"
#include "base/config.h"
#include "fsys/clock.h"
#include "fsys/text_writer.h"

namespace trelk {

// "Files new since MM-DD-YYYY".
std::string NewFilesPeriod(const CalendarDate& since);

// Six box lines: the board title, the period, and the
// run's date and time.
void WriteNewFilesHead(TextWriter& out, const Configuration& config, const CalendarDate& since,
                       const ClockReading& run_start);
// An empty line and three box lines: the directory's description and its
// conference's title (name without trailing blanks). The last line ends in
// the colour of the file lines that follow.
void WriteNewFilesHeading(TextWriter& out, const Configuration& config,
                          std::string_view conference_name, std::string_view description);
// "N new files, B bytes" (grouped by thousands).
std::string NewFilesTotalText(std::int64_t files, std::int64_t bytes);
// An empty line and three box lines with that text.
void WriteNewFilesClosing(TextWriter& out, const Configuration& config, std::int64_t files,
                          std::int64_t bytes);

}  // namespace trelk
