// The status screen the operator watches during a run: the title window, the
// directory panel, the step mark and the line counters, the closing screen and
// the abort report. The rest of the system drives the screen only through
// these operations; this code knows nothing of listings or records.
#pragma once

#include <cstdint>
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

  // The screen as shown, counter values held back for pacing included.
  ScreenModel& model();
  const ScreenModel& model() const;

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
  // The line counters, once per line read and written: kept inline.
  void ShowReadCount(float line_number) { ShowCount(read_count_, false, line_number); }
  void ShowWriteCount(float line_number) { ShowCount(write_count_, true, line_number); }
  void ClearCounts(float total_lines);
  // A message line at the cursor ("Subdirectory could not be created").
  void WriteMessageLine(std::string_view text);

  // The closing screen: plain colours, cleared, " Thank you for using " and
  // the version text without its leading blank. Then hands it to the output,
  // followed by the lines after (not on the screen itself).
  void ShowClosingScreen(std::string_view version_text, const std::vector<std::string>& after = {});
  // The abort report's lines on a cleared plain screen, then to the output,
  // followed there by the after lines (a line for a log). Only the first of
  // these two reaches the output; the screen is not handed on after it.
  void ShowAbortReport(const std::vector<std::string>& lines,
                       const std::vector<std::string>& after = {});

 private:
  // Hands the model to the output: paced (at most about 30 frames a second)
  // for what changes per line or per block of a listing copy (the counters
  // and the reading and writing marks), urgent for the few changes per
  // directory, since a long stretch without screen calls (a listing scan, a
  // join) may follow them: the output sends those as soon as its frame
  // budget allows, and keeps the newest for its last frame otherwise.
  void Changed(bool urgent);
  void Finish(const std::vector<std::string>& lines, bool failed);

  // A line counter's latest value, not yet written into the model: while
  // no frame is due a new value only replaces the held one, so that a
  // counter costs next to nothing per line. Leaving out the values between
  // gives the same cells because each one covers the one before: a held
  // value is replaced without being written only by a larger one, both
  // whole numbers below 10,000,000, whose NumberText is never shorter.
  struct HeldCount {
    bool held = false;
    float value = 0;
  };
  // A count whose NumberText is at least as long as that of every smaller
  // one: a whole number below 1e7 fits an int.
  static bool GrowsInWidth(float value) {
    return value >= 0 && value < 1e7f &&
           value == static_cast<float>(static_cast<std::int32_t>(value));
  }
  void ShowCount(HeldCount& count, bool writing, float value) {
    if (count.held && !(GrowsInWidth(count.value) && GrowsInWidth(value) && value >= count.value)) {
      WriteHeldCounts();
    }
    count.held = true;
    count.value = value;
    writing_shown_last_ = writing;
    // Without a terminal (or after the last frame) the value stays held until
    // the model is next used: a run from cron pays no text per line.
    if (paced_ && !finished_) PaceCounts();
  }
  void PaceCounts();  // a frame with the held counts when one is due
  // Writes the held values into the model, the counter shown last at the
  // end, so that the cursor stands where the last counter left it.
  void WriteHeldCounts() const;

  mutable ScreenModel model_;
  mutable HeldCount read_count_;
  mutable HeldCount write_count_;
  mutable bool writing_shown_last_ = false;
  ScreenOutput* output_;
  // Whether the output can send a frame while the run works.
  bool paced_;
  bool begun_ = false;
  bool finished_ = false;
};

}  // namespace trelk
