#include "screen/status_screen.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/text_rules.h"
#include "base/version.h"

namespace trelk {

namespace {

// Window colours (light grey on blue, attribute 17h) and plain colours (light
// grey on black, attribute 07h).
constexpr int kWindowForeground = 7;
constexpr int kWindowBackground = 9;
constexpr int kPlainForeground = 7;
constexpr int kPlainBackground = 0;

constexpr int kWindowLeft = 5;
constexpr int kWindowRight = 75;

// The header file path and its padding fill this many columns, so that a
// shorter path covers the previous directory's.
constexpr int kHeaderPathWidth = 37;

constexpr int kMarkColumn = 27;
constexpr int kCounterColumn = 65;
constexpr int kReadRow = 18;
constexpr int kWriteRow = 20;

struct PlacedText {
  int row;
  int column;
  const char* text;
};

constexpr PlacedText kTitleLines[] = {
    {2, 32, kVersionTitle.data()},
    // Centred, like the product line: 34, 40 and 42 characters.
    {3, 24, "Builds file listings for the board"},
    {4, 21, "Counts the files and frames each listing"},
    {5, 20, "Joins the listings and writes the bulletin"},
};

constexpr PlacedText kLabels[] = {
    {18, 14, "Scanning :"},      {19, 15, "Reading : "},      {20, 15, "Writing : "},
    {18, 50, "Reading Line #:"}, {20, 50, "Writing Line #:"},
};

}  // namespace

StatusScreen::StatusScreen(ScreenOutput* output)
    : output_(output), paced_(output != nullptr && output->SendsFrames()) {}

ScreenModel& StatusScreen::model() {
  WriteHeldCounts();
  return model_;
}

const ScreenModel& StatusScreen::model() const {
  WriteHeldCounts();
  return model_;
}

void StatusScreen::ShowTitleScreen() {
  WriteHeldCounts();
  if (output_ != nullptr && !begun_) output_->Begin();
  begun_ = true;
  model_.SetColours(kPlainForeground, kPlainBackground);
  model_.Clear();
  model_.DrawWindow(kWindowLeft, 2, kWindowRight, 5, "", 3, 0, kWindowForeground, kWindowBackground,
                    0);
  model_.SetColours(kWindowForeground, kWindowBackground);
  for (const PlacedText& line : kTitleLines) {
    model_.MoveCursor(line.row, line.column);
    model_.Write(line.text, true);
  }
  model_.DrawWindow(kWindowLeft, 9, kWindowRight, 14, "", 2, 0, kWindowForeground,
                    kWindowBackground, 0);
  model_.DrawWindow(kWindowLeft, 18, kWindowRight, 20, "", 2, 0, kWindowForeground,
                    kWindowBackground, 0);
  for (const PlacedText& label : kLabels) {
    model_.MoveCursor(label.row, label.column);
    model_.Write(label.text, true);
  }
  Changed(true);
}

void StatusScreen::ShowDirectoryPanel(std::string_view config_file_name,
                                      std::string_view conference_name_field,
                                      std::string_view listing_path, std::string_view description,
                                      std::string_view header_path) {
  WriteHeldCounts();
  model_.SetColours(kWindowForeground, kWindowBackground);
  // Each value is a write of its own after its label: one too long for the
  // rest of the row starts on the next row instead.
  model_.MoveCursor(9, 5);
  model_.Write("Configuration file in use :", false);
  model_.Write(config_file_name, true);
  model_.MoveCursor(11, 20);
  model_.Write("Processing : ", false);
  model_.Write(conference_name_field, true);
  model_.MoveCursor(12, 20);
  model_.Write("File spec  : ", false);
  model_.Write(listing_path, true);
  model_.MoveCursor(13, 20);
  model_.Write("Description: ", false);
  model_.Write(description, true);
  model_.MoveCursor(14, 20);
  model_.Write("Dir Header : ", false);
  // A path longer than the padded width is written whole, without blanks.
  std::string padded(header_path);
  padded.append(static_cast<std::size_t>(
                    std::max(0, kHeaderPathWidth - static_cast<int>(header_path.size()))),
                ' ');
  model_.Write(padded, true);
  model_.SetColours(kPlainForeground, kPlainBackground);
  Changed(true);
}

void StatusScreen::MarkStep(Mark row18, Mark row19, Mark row20) {
  WriteHeldCounts();
  model_.SetColours(kWindowForeground, kWindowBackground);
  const Mark marks[] = {row18, row19, row20};
  for (int i = 0; i < 3; ++i) {
    if (marks[i] == Mark::kUnchanged) continue;
    model_.MoveCursor(18 + i, kMarkColumn);
    model_.Write(marks[i] == Mark::kMark ? std::string_view("\xFE") : std::string_view(" "), true);
  }
  // The scan mark is followed by a whole listing scan without screen calls,
  // so it goes out as soon as the pacing allows. The other marks come twice
  // per block of the listing copy, between the paced counters, and are paced
  // with them.
  Changed(row18 == Mark::kMark);
}

void StatusScreen::PaceCounts() {
  if (output_->FrameDue()) Changed(false);
}

void StatusScreen::WriteHeldCounts() const {
  // Every other operation writes the held values before it changes the
  // colours or the cursor, so these writes get the colours of their calls.
  auto write = [this](HeldCount& count, int row) {
    if (!count.held) return;
    count.held = false;
    model_.MoveCursor(row, kCounterColumn);
    model_.Write(NumberText(count.value), true);
  };
  if (writing_shown_last_) {
    write(read_count_, kReadRow);
    write(write_count_, kWriteRow);
  } else {
    write(write_count_, kWriteRow);
    write(read_count_, kReadRow);
  }
}

void StatusScreen::ClearCounts(float total_lines) {
  WriteHeldCounts();
  const std::string blanks(NumberString(total_lines).size(), ' ');
  model_.MoveCursor(kReadRow, kCounterColumn);
  model_.Write(blanks, true);
  model_.MoveCursor(kWriteRow, kCounterColumn);
  model_.Write(blanks, true);
  // Once per listing, and the joins at the end of a run may follow it.
  Changed(true);
}

void StatusScreen::WriteMessageLine(std::string_view text) {
  WriteHeldCounts();
  model_.Write(text, true);
  Changed(true);
}

void StatusScreen::ShowClosingScreen(std::string_view version_text,
                                     const std::vector<std::string>& after) {
  WriteHeldCounts();
  model_.SetColours(kPlainForeground, kPlainBackground);
  model_.Clear();
  std::string line = " Thank you for using ";
  if (!version_text.empty()) line += version_text.substr(1);
  model_.Write(line, true);
  std::vector<std::string> lines = {line};
  lines.insert(lines.end(), after.begin(), after.end());
  Finish(lines, false);
}

void StatusScreen::ShowAbortReport(const std::vector<std::string>& lines,
                                   const std::vector<std::string>& after) {
  WriteHeldCounts();
  model_.SetColours(kPlainForeground, kPlainBackground);
  model_.Clear();
  for (const std::string& line : lines) model_.Write(line, true);
  if (after.empty()) return Finish(lines, true);
  std::vector<std::string> all = lines;
  all.insert(all.end(), after.begin(), after.end());
  Finish(all, true);
}

void StatusScreen::Changed(bool urgent) {
  if (output_ == nullptr || finished_) return;
  WriteHeldCounts();
  if (urgent) {
    output_->Flush(model_);
  } else {
    output_->Update(model_);
  }
}

void StatusScreen::Finish(const std::vector<std::string>& lines, bool failed) {
  if (output_ == nullptr || finished_) return;
  WriteHeldCounts();
  output_->Flush(model_);
  finished_ = true;
  output_->Finish(lines, failed);
}

}  // namespace trelk
