/*
 * Writes the opening lines of the Bulletin and of the directory list files, and the title block
 * that sets off a conference in the Bulletin. BoxFrame builds the framed lines and the caller's
 * TextWriter takes them one by one, so the order of the calls is the layout. Fixed-width fields
 * lose their trailing blanks before they are used, since blanks would count as text when a line is
 * centred and would stand inside a path.
 */
#include "report/bulletin_heads.h"

#include <string>

#include "base/names.h"
#include "base/text_rules.h"
#include "fsys/helpers.h"
#include "report/box_frame.h"

namespace trelk {

namespace {

// The date and the time are two readings of the clock.
std::string Updated(const BoxFrame& frame, Clock& clock, const std::string& text_code) {
  const std::string date = DateText(clock.Now());
  const std::string time = TimeText(clock.Now());
  return frame.Updated(date, time, text_code);
}

}  // namespace

void WriteBulletinHead(TextWriter& bulletin_out, Clock& clock, const Configuration& config) {
  const BoxFrame frame(config);
  bulletin_out.WriteLine(frame.Top());
  bulletin_out.WriteLine(frame.Centred(TrimRight(config.board_title), config.ColourCode(14), ' '));
  bulletin_out.WriteLine(frame.Separator());
  bulletin_out.WriteLine(Updated(frame, clock, config.ColourCode(16)));
  bulletin_out.WriteLine(frame.Bottom());
  bulletin_out.WriteLine();
  bulletin_out.WriteLine(config.ColourCode(19) + RepeatChar(45, ' ') +
                         "Total Files      Total KBytes");
}

std::string ConferenceTitle(std::string_view name) {
  std::string title(name);
  // The comparison is exact, so a name still filled with blanks would not be known as the main
  // board. "Games" becomes "Games Conference".
  if (name != "Main Board") title += " Conference";
  return title;
}

void WriteBulletinConferenceTitle(TextWriter& bulletin_out,
                                  std::string_view conference_name_field) {
  constexpr std::size_t kTitleWidth = 19;
  std::string title = ConferenceTitle(TrimRight(conference_name_field));
  // Short titles are filled out to the width of the rule: "Games Conference" has 16 characters and
  // gets 3 blanks. A longer title is not cut, so a 13-character name gives 24 characters over a
  // rule of 19.
  if (title.size() < kTitleWidth) title.append(kTitleWidth - title.size(), ' ');

  bulletin_out.WriteLine();
  bulletin_out.WriteLine(title);
  bulletin_out.WriteLine(std::string(kTitleWidth, '-'));
  bulletin_out.WriteLine();
}

void WriteDirListHead(TextWriter& dir_list_out, const FileSystem& fs, Clock& clock,
                      const Configuration& config, std::string_view conference_name_field) {
  // The two parts are joined with nothing between them, so the display path must end in its own
  // separator.
  const std::string include = std::string(TrimRight(config.display_path)) + names::kDirHeadInclude;
  // Only a definite kMissing leaves the line out; any other answer writes it.
  if (FileExists(fs, include) != Presence::kMissing) dir_list_out.WriteLine("%" + include);

  const BoxFrame frame(config);
  const std::string conference_line =
      std::string(TrimRight(conference_name_field)) + " File Directory";
  dir_list_out.WriteLine(frame.Top());
  dir_list_out.WriteLine(frame.Centred(TrimRight(config.board_title), config.ColourCode(14), ' '));
  dir_list_out.WriteLine(frame.Separator());
  // Filled with the frame's single line instead of blanks, so the conference's name stands in a
  // rule.
  dir_list_out.WriteLine(
      frame.Centred(conference_line, config.ColourCode(15), frame.boxes.single_horizontal));
  dir_list_out.WriteLine(frame.Separator());
  dir_list_out.WriteLine(Updated(frame, clock, config.ColourCode(16)));
  dir_list_out.WriteLine(frame.Separator());
  // Built by hand because it is not centred: 5 blanks, 70 characters of column heads and 2 blanks
  // make up the 77 columns between the bars.
  dir_list_out.WriteLine(frame.code + static_cast<char>(frame.boxes.vertical) + RepeatChar(5, ' ') +
                         config.ColourCode(17) +
                         "Directory Descriptions                 Active Files        Total Bytes" +
                         frame.code + RepeatChar(2, ' ') + static_cast<char>(frame.boxes.vertical));
  dir_list_out.WriteLine(frame.Bottom());
  dir_list_out.WriteLine(" ");
}

}  // namespace trelk
