// The status screen the operator watches during a run: the title window, the
// directory panel, the step mark and the line counters, the closing screen and
// the abort report. The rest of the system drives the screen only through
// these operations; this code knows nothing of listings or records.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "screen/screen_model.h"
#include "screen/screen_output.h"

namespace trelk {

class StatusScreen {
 public:
  enum class Mark { kUnchanged, kMark, kBlank };

  // output may be null (tests that only read the model).
  explicit StatusScreen(ScreenOutput* output);

  ScreenModel& model() { return model_; }
  const ScreenModel& model() const { return model_; }

  // Plain colours, clear, then the three windows and their labels. The first
  // call starts the output (a terminal switches to its alternate screen).
  void ShowTitleScreen();
  // Window colours, the five panel lines (the header path padded with blanks
  // to 37 characters; a longer one is written whole), then plain colours.
  void ShowDirectoryPanel(std::string_view config_file_name, std::string_view conference_name_field,
                          std::string_view listing_path, std::string_view description,
                          std::string_view header_path);
  // The progress mark (code 254, column 27) of rows 18 (scanning), 19
  // (reading) and 20 (writing).
  void MarkStep(Mark row18, Mark row19, Mark row20);
  void ShowReadCount(float line_number);
  void ShowWriteCount(float line_number);
  void ClearCounts(float total_lines);
  // A message line at the cursor ("Subdirectory could not be created").
  void WriteMessageLine(std::string_view text);

  // The closing screen: plain colours, cleared, " Thank you for using " and
  // the version text without its leading blank. Then hands it to the output.
  void ShowClosingScreen(std::string_view version_text);
  // The abort report's lines on a cleared plain screen, then to the output.
  // Only the first of these two reaches the output; the screen is not
  // handed on after it.
  void ShowAbortReport(const std::vector<std::string>& lines);

 private:
  // Hands the model to the output: paced for the per-line counters, at once
  // (urgent) for everything else, since a long scan without screen calls may
  // follow the panel or a step mark.
  void Changed(bool urgent);
  void Finish(const std::vector<std::string>& lines, bool failed);

  ScreenModel model_;
  ScreenOutput* output_;
  bool begun_ = false;
  bool finished_ = false;
};

}  // namespace trelk
