/*
 * Lays out the boxes of the new files list as lines on a TextWriter. Each writer builds its own
 * BoxFrame from the configuration and keeps no state between calls, so the order of head, headings
 * and closing is the caller's to keep. The counts in the closing box also come from the caller;
 * nothing is added up here.
 */
#include "report/new_files_text.h"

#include <algorithm>

#include "base/text_rules.h"
#include "report/box_frame.h"
#include "report/bulletin_heads.h"

namespace trelk {

namespace {

constexpr int kInnerWidth = 77;

std::string Grouped(std::int64_t value) {
  // The picture gives a padded field; the padding is trimmed so that the number can stand inside a
  // sentence.
  return std::string(TrimLeft(PictureField(value, "############,")));
}

// At most width characters (the room between the frame bars), so that every
// box line stays 79 characters wide.
std::string_view Fitted(std::string_view text, int width = kInnerWidth) {
  return text.substr(0, std::min(text.size(), static_cast<std::size_t>(width)));
}

}  // namespace

std::string NewFilesPeriod(const CalendarDate& since) {
  // DateText takes a clock reading, so only its date part is filled in.
  ClockReading day;
  day.year = since.year;
  day.month = since.month;
  day.day = since.day;
  return "Files new since " + DateText(day);
}

void WriteNewFilesHead(TextWriter& out, const Configuration& config, const CalendarDate& since,
                       const ClockReading& run_start) {
  const BoxFrame frame(config);
  out.WriteLine(frame.Top());
  out.WriteLine(frame.Centred(Fitted(TrimRight(config.board_title)), config.ColourCode(14), ' '));
  out.WriteLine(frame.Separator());
  out.WriteLine(
      frame.Centred(NewFilesPeriod(since), config.ColourCode(15), frame.boxes.single_horizontal));
  out.WriteLine(frame.Updated(DateText(run_start), TimeText(run_start), config.ColourCode(16)));
  out.WriteLine(frame.Bottom());
}

void WriteNewFilesHeading(TextWriter& out, const Configuration& config,
                          std::string_view conference_name, std::string_view description) {
  const BoxFrame frame(config);
  const std::string conference = ConferenceTitle(conference_name);
  // The description from the left, the conference's title to the right,
  // one blank inside each bar; the title gives way to a long description.
  const std::string inner = " " + std::string(Fitted(TrimRight(description), kInnerWidth - 2));
  // One column is held back for the blank before the right bar. A 30-character description makes
  // inner 31 and room 45; a 20-character title then gets 25 blanks before it and one after, and 31
  // + 46 is 77.
  const int room = kInnerWidth - static_cast<int>(inner.size()) - 1;
  std::string right;
  // Strictly greater, so at least one blank parts description and title; a title that does not fit
  // is dropped whole, never cut.
  if (room > static_cast<int>(conference.size())) {
    right = RepeatChar(room - static_cast<int>(conference.size()), ' ') + conference + " ";
  } else {
    right = RepeatChar(kInnerWidth - static_cast<int>(inner.size()), ' ');
  }
  out.WriteLine();
  out.WriteLine(frame.Top());
  out.WriteLine(frame.code + static_cast<char>(frame.boxes.vertical) + config.ColourCode(18) +
                inner + config.ColourCode(17) + right + frame.code +
                static_cast<char>(frame.boxes.vertical));
  out.WriteLine(frame.Bottom() + config.ColourCode(19));
}

std::string NewFilesTotalText(std::int64_t files, std::int64_t bytes) {
  return Grouped(files) + (files == 1 ? " new file, " : " new files, ") + Grouped(bytes) + " bytes";
}

void WriteNewFilesClosing(TextWriter& out, const Configuration& config, std::int64_t files,
                          std::int64_t bytes) {
  const BoxFrame frame(config);
  out.WriteLine();
  out.WriteLine(frame.Top());
  // Fitted returns a view into the temporary total text, which lives until this statement ends.
  out.WriteLine(frame.Centred(Fitted(NewFilesTotalText(files, bytes)), config.ColourCode(16), ' '));
  out.WriteLine(frame.Bottom());
}

}  // namespace trelk
