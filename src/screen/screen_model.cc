#include "screen/screen_model.h"

#include <algorithm>
#include <cstddef>

namespace trelk {

namespace {

// Frame characters of one style: top left, top line, top right, sides,
// bottom left, bottom line, bottom right (code page 437).
struct FrameStyle {
  unsigned char top_left, top, top_right, side, bottom_left, bottom, bottom_right;
};

constexpr FrameStyle kFrameStyles[] = {
    {32, 32, 32, 32, 32, 32, 32},         // 0: blanks
    {218, 196, 191, 179, 192, 196, 217},  // 1: single lines
    {201, 205, 187, 186, 200, 205, 188},  // 2: double lines
    {214, 196, 183, 186, 211, 196, 189},  // 3: double sides, single top and bottom
    {213, 205, 184, 179, 212, 205, 190},  // 4: single sides, double top and bottom
};

std::string RowImage(unsigned char left, unsigned char fill, unsigned char right, int width) {
  std::string image;
  image.reserve(static_cast<std::size_t>(width) + 2);
  image.push_back(static_cast<char>(left));
  image.append(static_cast<std::size_t>(width), static_cast<char>(fill));
  image.push_back(static_cast<char>(right));
  return image;
}

}  // namespace

std::uint8_t ColourAttribute(int foreground, int background) {
  int attribute = ((background & 7) << 4) | (foreground & 15);
  if (foreground >= 16) attribute |= 128;
  return static_cast<std::uint8_t>(attribute);
}

ScreenModel::ScreenModel() = default;

void ScreenModel::Clear() {
  const Cell blank{' ', attribute_};
  cells_.fill(blank);
  cursor_row_ = 1;
  cursor_column_ = 1;
  ++generation_;
}

void ScreenModel::SetColours(int foreground, int background) {
  attribute_ = ColourAttribute(foreground, background);
}

void ScreenModel::MoveCursor(int row, int column) {
  cursor_row_ = std::clamp(row, 1, kRows);
  cursor_column_ = std::clamp(column, 1, kColumns);
}

void ScreenModel::Write(std::string_view text, bool line_end) {
  // cursor_column_ is kColumns + 1 after a character in the last column: the
  // move to the next row waits for the next character or line end, so a text
  // that exactly fills a row followed by a line end advances one row only.
  const std::size_t columns_left = static_cast<std::size_t>(kColumns + 1 - cursor_column_);
  if (cursor_column_ != 1 && text.size() > columns_left) NextRow();
  for (char c : text) PutChar(static_cast<unsigned char>(c));
  if (line_end) NextRow();
}

void ScreenModel::PutChar(unsigned char c) {
  if (cursor_column_ > kColumns) NextRow();
  Cell& cell = CellAt(cursor_row_, cursor_column_);
  const Cell written{c, attribute_};
  if (!(cell == written)) {
    cell = written;
    ++generation_;
  }
  ++cursor_column_;
}

void ScreenModel::NextRow() {
  cursor_column_ = 1;
  if (cursor_row_ < kRows) {
    ++cursor_row_;
    return;
  }
  // The last row: everything moves up one row and the new last row is blank
  // in the current colours.
  std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kColumns, cells_.end(), Cell{' ', attribute_});
  ++generation_;
}

void ScreenModel::DrawWindow(int left, int top, int right, int bottom, std::string_view title,
                             int style, int effects, int foreground, int background, int page) {
  // Effects (animation, shadow) and display pages have no meaning for a
  // screen held in memory; the system always passes 0 for both.
  static_cast<void>(effects);
  static_cast<void>(page);
  const int width = right - left + 1;
  if (width < 0) return;
  const FrameStyle& frame = kFrameStyles[(style < 0 || style > 4) ? 4 : style];
  const std::uint8_t attribute = ColourAttribute(foreground, background);

  std::string top_line = RowImage(frame.top_left, frame.top, frame.top_right, width);
  const std::string middle_line = RowImage(frame.side, ' ', frame.side, width);
  const std::string bottom_line =
      RowImage(frame.bottom_left, frame.bottom, frame.bottom_right, width);
  const std::size_t title_length = title.size();
  if (title_length >= 1 && title_length + 2 < static_cast<std::size_t>(width)) {
    top_line[1] = '[';
    top_line.replace(2, title_length, title);
    top_line[title_length + 2] = ']';
  }

  // Cells off the screen are dropped: the system's windows always lie on it.
  auto put_row = [&](int row, const std::string& image) {
    if (row < 1 || row > kRows) return;
    for (std::size_t i = 0; i < image.size(); ++i) {
      const int column = left - 1 + static_cast<int>(i);
      if (column < 1 || column > kColumns) continue;
      Cell& cell = CellAt(row, column);
      const Cell written{static_cast<unsigned char>(image[i]), attribute};
      if (!(cell == written)) {
        cell = written;
        ++generation_;
      }
    }
  };
  put_row(top - 1, top_line);
  for (int row = top; row <= bottom; ++row) put_row(row, middle_line);
  put_row(bottom + 1, bottom_line);
}

const Cell& ScreenModel::At(int row, int column) const {
  const int r = std::clamp(row, 1, kRows);
  const int c = std::clamp(column, 1, kColumns);
  return cells_[static_cast<std::size_t>((r - 1) * kColumns + (c - 1))];
}

std::string ScreenModel::RowText(int row) const {
  std::string text;
  text.reserve(kColumns);
  for (int column = 1; column <= kColumns; ++column) {
    text.push_back(static_cast<char>(At(row, column).ch));
  }
  return text;
}

Cell& ScreenModel::CellAt(int row, int column) {
  return cells_[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))];
}

}  // namespace trelk
