// The 80x25 text screen as a grid of cells (a code page 437 character and a
// colour attribute), with a cursor and current colours. It is pure memory:
// tests read it cell by cell, and a presenter shows it on a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace trelk {

struct Cell {
  unsigned char ch = ' ';
  std::uint8_t attribute = 0x07;
  bool operator==(const Cell&) const = default;
};

// background's low three bits high, foreground's low four bits low, and the
// blink bit (128) for a foreground of 16 or more.
std::uint8_t ColourAttribute(int foreground, int background);

class ScreenModel {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  ScreenModel();

  // Every cell a blank in the current colours; the cursor to row 1, column 1.
  void Clear();
  void SetColours(int foreground, int background);
  void MoveCursor(int row, int column);  // 1-based
  // Writes text at the cursor in the current colours. A text longer than the
  // columns left, written while the cursor is not in column 1, starts at
  // column 1 of the next row; a character past column 80 goes to the next
  // row; with line_end the cursor then goes to column 1 of the next row. A
  // move below the last row scrolls the screen up one row.
  void Write(std::string_view text, bool line_end);

  // A framed window around the interior (left..right, top..bottom), written
  // straight into the cells: the cursor and current colours do not change.
  // Styles: 0 blanks, 1 single, 2 double, 3 double sides with single top and
  // bottom, 4 (and above) single sides with double top and bottom. A title of
  // L characters shows as "[title]" from the top line's second cell when
  // L >= 1 and L + 2 < width.
  void DrawWindow(int left, int top, int right, int bottom, std::string_view title, int style,
                  int effects, int foreground, int background, int page);

  const Cell& At(int row, int column) const;  // 1-based
  // The characters of a row (80 bytes), for tests and plain output.
  std::string RowText(int row) const;
  int cursor_row() const { return cursor_row_; }
  // kColumns + 1 right after a character in the last column: the move to the
  // next row waits for the next character or line end.
  int cursor_column() const { return cursor_column_; }
  std::uint8_t attribute() const { return attribute_; }
  // Bumped on every change of a cell (not on cursor moves or colour
  // settings); presenters compare it to skip idle refreshes.
  std::uint64_t generation() const { return generation_; }

 private:
  void PutChar(unsigned char c);
  void NextRow();
  Cell& CellAt(int row, int column);

  std::array<Cell, kRows * kColumns> cells_{};
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  std::uint8_t attribute_ = 0x07;
  std::uint64_t generation_ = 0;
};

}  // namespace trelk
