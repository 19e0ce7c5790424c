#include "report/bulletin_heads.h"

#include <string>

#include "base/names.h"
#include "base/text_rules.h"
#include "fsys/helpers.h"

namespace trelk {

namespace {

// The lines that both framed heads share, each opened by the frame colour.
struct Frame {
  explicit Frame(const Configuration& config) : code(config.ColourCode(13)) {}

  std::string Top() const {
    return code + static_cast<char>(box::kTopLeft) + RepeatChar(77, box::kHorizontal) +
           static_cast<char>(box::kTopRight);
  }
  std::string Bottom() const {
    return code + static_cast<char>(box::kBottomLeft) + RepeatChar(77, box::kHorizontal) +
           static_cast<char>(box::kBottomRight);
  }
  std::string Separator() const {
    return code + static_cast<char>(box::kSingleTeeLeft) + RepeatChar(77, box::kSingleHorizontal) +
           static_cast<char>(box::kSingleTeeRight);
  }
  // A text centred between the frame bars in its own colour, on a fill.
  std::string Centred(std::string_view text, const std::string& text_code,
                      unsigned char fill) const {
    const Centring counts = CentringCounts(static_cast<int>(text.size()));
    return code + static_cast<char>(box::kVertical) + RepeatChar(counts.left, fill) + text_code +
           std::string(text) + code + RepeatChar(counts.right, fill) +
           static_cast<char>(box::kVertical);
  }
  // The date and the time are two readings of the clock.
  std::string Updated(Clock& clock, const std::string& text_code) const {
    const std::string date = DateText(clock.Now());
    const std::string time = TimeText(clock.Now());
    return code + static_cast<char>(box::kVertical) + RepeatChar(18, ' ') + text_code +
           "Last Updated on: " + date + " at " + time + RepeatChar(20, ' ') + code +
           static_cast<char>(box::kVertical);
  }

  std::string code;
};

}  // namespace

void WriteBulletinHead(TextWriter& bulletin_out, Clock& clock, const Configuration& config) {
  const Frame frame(config);
  bulletin_out.WriteLine(frame.Top());
  bulletin_out.WriteLine(frame.Centred(TrimRight(config.board_title), config.ColourCode(14), ' '));
  bulletin_out.WriteLine(frame.Separator());
  bulletin_out.WriteLine(frame.Updated(clock, config.ColourCode(16)));
  bulletin_out.WriteLine(frame.Bottom());
  bulletin_out.WriteLine();
  bulletin_out.WriteLine(config.ColourCode(19) + RepeatChar(45, ' ') +
                         "Total Files      Total KBytes");
}

void WriteBulletinConferenceTitle(TextWriter& bulletin_out,
                                  std::string_view conference_name_field) {
  constexpr std::size_t kTitleWidth = 19;
  const std::string_view name = TrimRight(conference_name_field);
  std::string title(name);
  if (name != "Main Board") title += " Conference";
  if (title.size() < kTitleWidth) title.append(kTitleWidth - title.size(), ' ');

  bulletin_out.WriteLine();
  bulletin_out.WriteLine(title);
  bulletin_out.WriteLine(std::string(kTitleWidth, '-'));
  bulletin_out.WriteLine();
}

void WriteDirListHead(TextWriter& dir_list_out, const FileSystem& fs, Clock& clock,
                      const Configuration& config, std::string_view conference_name_field) {
  const std::string include = std::string(TrimRight(config.display_path)) + names::kDirHeadInclude;
  if (FileExists(fs, include) != Presence::kMissing) dir_list_out.WriteLine("%" + include);

  const Frame frame(config);
  const std::string conference_line =
      std::string(TrimRight(conference_name_field)) + " File Directory";
  dir_list_out.WriteLine(frame.Top());
  dir_list_out.WriteLine(frame.Centred(TrimRight(config.board_title), config.ColourCode(14), ' '));
  dir_list_out.WriteLine(frame.Separator());
  dir_list_out.WriteLine(
      frame.Centred(conference_line, config.ColourCode(15), box::kSingleHorizontal));
  dir_list_out.WriteLine(frame.Separator());
  dir_list_out.WriteLine(frame.Updated(clock, config.ColourCode(16)));
  dir_list_out.WriteLine(frame.Separator());
  dir_list_out.WriteLine(frame.code + static_cast<char>(box::kVertical) + RepeatChar(5, ' ') +
                         config.ColourCode(17) +
                         "Directory Descriptions                 Active Files        Total Bytes" +
                         frame.code + RepeatChar(2, ' ') + static_cast<char>(box::kVertical));
  dir_list_out.WriteLine(frame.Bottom());
  dir_list_out.WriteLine(" ");
}

}  // namespace trelk
