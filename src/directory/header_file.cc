#include "directory/header_file.h"

#include <string>

#include "base/text_rules.h"
#include "base/version.h"
#include "fsys/helpers.h"
#include "fsys/text_writer.h"

namespace trelk {

namespace {

// Each number gets a 13-position grouped field and 8 blanks; three fill 63.
constexpr std::string_view kCountPicture = "############,        ";

std::string ShortNumber(int value) {
  return std::string(TrimLeft(NumberString(static_cast<float>(value))));
}

}  // namespace

FileInfo WriteHeaderFile(const FileSystem& fs, Clock& clock, StatusScreen& screen,
                         const Configuration& config, std::string_view header_path,
                         std::string_view description, int conference_number, int directory_number,
                         const Tallies& tallies, HostFile* written) {
  // Step 1: colour codes (entry 1 the frame, 2 to 8 the texts) and fills.
  std::string c[9];
  for (int k = 1; k <= 8; ++k) c[k] = config.ColourCode(k);
  const std::string_view desc = TrimRight(description);
  const std::string_view title = config.board_title;
  const Centring desc_fill = CentringCounts(static_cast<int>(desc.size()));
  const Centring title_fill = CentringCounts(static_cast<int>(title.size()));

  TextWriter out(fs, header_path, TextWriter::Mode::kCreate);
  screen.MarkStep(StatusScreen::Mark::kUnchanged, StatusScreen::Mark::kMark,
                  StatusScreen::Mark::kUnchanged);

  // Step 2: include lines, the only lines that may precede the box.
  const std::string display(TrimRight(config.display_path));
  if (config.TitleInclude()) out.WriteLine("%" + display + "TITLE");
  const std::string numbered =
      display + ShortNumber(conference_number - 1) + "." + ShortNumber(directory_number);
  if (FileExists(fs, numbered) != 0) out.WriteLine("%" + numbered);

  // Step 3: the box.
  const std::string double_rule = RepeatChar(77, box::kHorizontal);
  const std::string single_rule = c[1] + static_cast<char>(box::kSingleTeeLeft) +
                                  RepeatChar(77, box::kSingleHorizontal) +
                                  static_cast<char>(box::kSingleTeeRight);
  const char bar = static_cast<char>(box::kVertical);

  out.WriteLine(c[1] + static_cast<char>(box::kTopLeft) + double_rule +
                static_cast<char>(box::kTopRight));
  out.WriteLine(c[1] + bar + RepeatChar(title_fill.left, ' ') + c[2] + std::string(title) + c[1] +
                RepeatChar(title_fill.right, ' ') + bar);
  out.WriteLine(single_rule);
  out.WriteLine(c[1] + bar + RepeatChar(desc_fill.left, box::kSingleHorizontal) + c[3] +
                std::string(desc) + c[1] + RepeatChar(desc_fill.right, box::kSingleHorizontal) +
                bar);
  out.WriteLine(single_rule);

  // The date and the time are two readings of the clock.
  const std::string date = DateText(clock.Now());
  const std::string time = TimeText(clock.Now());
  out.WriteLine(c[1] + bar + RepeatChar(18, ' ') + c[4] + "Last Updated on: " + date + " at " +
                time + RepeatChar(20, ' ') + c[1] + bar);
  out.WriteLine(single_rule);
  out.WriteLine(c[1] + bar + RepeatChar(20, ' ') + c[5] + "ONLINE" + RepeatChar(13, ' ') +
                "OFF-LINE" + RepeatChar(14, ' ') + "DELETED" + c[1] + RepeatChar(9, ' ') + bar);

  // Online, off-line, deleted: entries 1, 3, 2.
  constexpr int kOrder[3] = {Tallies::kOnline, Tallies::kOffLine, Tallies::kDeleted};
  std::string files = c[1] + bar + c[6] + " Total Files:" + c[7];
  std::string bytes = c[1] + bar + c[6] + " Total Bytes:" + c[7];
  for (const int k : kOrder) {
    files += PictureField(tallies[k].file_count, kCountPicture);
    bytes += PictureField(tallies[k].byte_sum, kCountPicture);
  }
  out.WriteLine(files + c[1] + ' ' + bar);
  out.WriteLine(bytes + c[1] + ' ' + bar);

  const auto rule_with = [](unsigned char left, unsigned char branch, unsigned char right) {
    const char b = static_cast<char>(branch);
    return static_cast<char>(left) + RepeatChar(11, box::kHorizontal) + b +
           RepeatChar(8, box::kHorizontal) + b + RepeatChar(9, box::kHorizontal) + b +
           RepeatChar(46, box::kHorizontal) + static_cast<char>(right);
  };
  out.WriteLine(c[1] + rule_with(box::kDoubleTeeLeft, box::kTeeDown, box::kDoubleTeeRight));
  out.WriteLine(c[1] + bar + c[8] + "    FILE   " + c[1] + bar + c[8] + " LENGTH" + c[1] + ' ' +
                bar + c[8] + "  DATE  " + c[1] + ' ' + bar + ' ' + c[8] +
                "  DESCRIPTION                 " + std::string(kVersionText) + c[1] + ' ' + bar);
  out.WriteLine(c[1] + rule_with(box::kBottomLeft, box::kTeeUp, box::kBottomRight));
  out.Close();
  if (written != nullptr) *written = HostFile{out.host_path(), out.bytes_written()};
  return out.opened();
}

}  // namespace trelk
