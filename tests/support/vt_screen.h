// A small terminal emulator for tests: it takes the bytes a program sent to
// its terminal and rebuilds what a person would see, on the normal and the
// alternate screen. It knows the sequences the screen output sends (cursor
// moves, colours, alternate screen, cursor visibility, line wrapping,
// synchronised updates) and CR LF from the terminal driver; anything else is
// noted in unknown(), so a test can tell an unexpected sequence from a
// correct screen.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace trelk::test_support {

// One character position, with the colours and blink that were in force when it was written or
// cleared.
struct VtCell {
  char32_t ch = U' ';
  int foreground = 39;  // SGR colour numbers; 39 and 49 are the defaults
  int background = 49;
  bool blink = false;
};

// Bytes pass one at a time through FeedByte, which keeps its state in members, so a sequence or a
// UTF-8 character may be split between two Feed calls. Both screens share one cursor and one set
// of colours; only the grids are separate.
class VtScreen {
 public:
  using Grid = std::vector<VtCell>;

  // Blank() reads rows_ and columns_, so those two must stay declared before the grids.
  VtScreen(int rows = 25, int columns = 80)
      : rows_(rows), columns_(columns), normal_(Blank()), alternate_(Blank()) {}

  void Feed(std::string_view bytes) {
    for (char c : bytes) FeedByte(static_cast<unsigned char>(c));
  }

  bool on_alternate() const { return on_alternate_; }
  bool cursor_visible() const { return cursor_visible_; }
  bool autowrap() const { return autowrap_; }
  int cursor_row() const { return row_; }
  // May be one more than the number of columns: after a character in column 80 of 80 this is 81
  // until the pending wrap is carried out or dropped.
  int cursor_column() const { return column_; }
  // Characters put on a screen so far.
  std::size_t printed() const { return printed_; }
  // The screen as it stood at the end of each synchronised update.
  const std::vector<Grid>& frames() const { return frames_; }
  const std::vector<std::string>& unknown() const { return unknown_; }

  // 1-based cells of the screen on show (or of a given grid).
  const VtCell& At(int row, int column) const { return At(Current(), row, column); }
  // Cells are stored row by row: with 80 columns, row 2, column 3 is index 82. Row and column must
  // lie on the grid.
  const VtCell& At(const Grid& grid, int row, int column) const {
    return grid[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
  }
  // count cells from (row, column) as UTF-8.
  std::string Text(int row, int column, int count) const {
    return Text(Current(), row, column, count);
  }
  std::string Text(const Grid& grid, int row, int column, int count) const {
    std::string text;
    // Cells beyond the right edge are left out, so the text may hold fewer than count characters.
    for (int i = 0; i < count && column + i <= columns_; ++i) {
      AppendUtf8(text, At(grid, row, column + i).ch);
    }
    return text;
  }
  // A whole row without its trailing blanks.
  std::string Row(int row) const { return Row(Current(), row); }
  std::string Row(const Grid& grid, int row) const {
    std::string text = Text(grid, row, 1, columns_);
    // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

 private:
  // kEscape follows an ESC, and kCsi follows ESC [ and lasts until a final byte or another ESC.
  enum class State { kGround, kEscape, kCsi };

  Grid Blank() const { return Grid(static_cast<std::size_t>(rows_ * columns_)); }
  const Grid& Current() const { return on_alternate_ ? alternate_ : normal_; }
  Grid& Current() { return on_alternate_ ? alternate_ : normal_; }
  VtCell& CellAt(int row, int column) {
    return Current()[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
  }

  // The code point is cut into groups of six bits from the low end, and the lead byte takes what
  // is left: U+2500 becomes E2 94 80.
  static void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }

  void FeedByte(unsigned char c) {
    switch (state_) {
      case State::kEscape:
        if (c == '[') {
          state_ = State::kCsi;
          params_.clear();
        } else {
          unknown_.push_back(std::string("ESC ") + static_cast<char>(c));
          state_ = State::kGround;
        }
        return;
      case State::kCsi:
        if (c == 0x1B) {  // ESC cuts a sequence off and starts a new one
          unknown_.push_back("cut CSI " + params_);
          // The ESC has already been consumed, so the next byte is read as the one after it.
          state_ = State::kEscape;
        } else if (c >= 0x40 && c <= 0x7E) {
          // A byte from 0x40 to 0x7E ends the sequence and selects its action; what came before it
          // is in params_.
          Csi(static_cast<char>(c));
          state_ = State::kGround;
        } else {
          params_.push_back(static_cast<char>(c));
        }
        return;
      case State::kGround:
        break;
    }
    if (utf8_pending_ > 0) {
      if ((c & 0xC0) == 0x80) {
        code_point_ = (code_point_ << 6) | (c & 0x3F);
        if (--utf8_pending_ == 0) Print(code_point_);
        return;
      }
      // The byte that broke the character off is not lost: after the replacement character it is
      // handled below as a fresh one, so E2 followed by "A" prints U+FFFD and then "A".
      utf8_pending_ = 0;
      unknown_.push_back("broken UTF-8");
      Print(U'\uFFFD');
    }
    // The tests run from the highest lead byte down, so each needs only a lower bound. The mask
    // keeps the payload bits, and utf8_pending_ counts the continuation bytes still to come.
    if (c >= 0xF0) {
      code_point_ = c & 0x07;
      utf8_pending_ = 3;
    } else if (c >= 0xE0) {
      code_point_ = c & 0x0F;
      utf8_pending_ = 2;
    } else if (c >= 0xC0) {
      code_point_ = c & 0x1F;
      utf8_pending_ = 1;
    } else if (c >= 0x80) {
      unknown_.push_back("stray UTF-8 continuation");
      Print(U'\uFFFD');
    } else if (c == 0x1B) {
      state_ = State::kEscape;
    } else if (c == '\r') {
      column_ = 1;
    } else if (c == '\n') {
      LineFeed();
    } else if (c == '\b') {
      // A pending wrap counts as the last column, so a backspace at 81 of 80 goes to 79.
      column_ = std::max(1, std::min(column_, columns_) - 1);
    } else if (c < 0x20 || c == 0x7F) {
      unknown_.push_back("control " + std::to_string(c));
    } else {
      Print(c);
    }
  }

  // Moves down without returning to column 1, which is left to CR. On the last row the grid
  // scrolls up by one instead, and the new bottom row is blank in the current colours.
  void LineFeed() {
    column_ = std::min(column_, columns_);  // a pending wrap is dropped
    if (row_ < rows_) {
      ++row_;
      return;
    }
    Grid& grid = Current();
    // The target begins before the source, so copying forwards is correct although the ranges
    // overlap.
    std::copy(grid.begin() + columns_, grid.end(), grid.begin());
    std::fill(grid.end() - columns_, grid.end(), Pen(U' '));
  }

  VtCell Pen(char32_t c) const {
    VtCell cell;
    cell.ch = c;
    cell.foreground = foreground_;
    cell.background = background_;
    cell.blink = blink_;
    return cell;
  }

  // The wrap is put off until another character arrives, so filling the last cell of the bottom
  // row does not scroll the screen.
  void Print(char32_t c) {
    if (column_ > columns_) {  // pending wrap after the last column
      column_ = 1;
      LineFeed();
    }
    CellAt(row_, column_) = Pen(c);
    ++printed_;
    // With wrapping off the cursor stays in the last column, and further characters overwrite that
    // cell.
    if (column_ < columns_ || autowrap_) ++column_;
  }

  // Splits at semicolons and ignores other characters: "1;;31" gives 1, -1, 31, and an empty text
  // gives a single -1.
  std::vector<int> Numbers(std::string_view text) const {
    std::vector<int> numbers;
    int value = -1;
    for (char c : text) {
      if (c >= '0' && c <= '9') {
        value = (value < 0 ? 0 : value * 10) + (c - '0');
      } else if (c == ';') {
        numbers.push_back(value);
        value = -1;
      }
    }
    numbers.push_back(value);
    return numbers;  // -1 where a number was left out
  }

  void Csi(char final) {
    const bool private_mode = !params_.empty() && params_[0] == '?';
    const std::vector<int> n =
        Numbers(private_mode ? std::string_view(params_).substr(1) : std::string_view(params_));
    // A number that is missing or left out takes the fallback, so a bare "H" goes to row 1, column
    // 1; an explicit 0 is passed on as 0.
    auto arg = [&](std::size_t i, int fallback) {
      return i < n.size() && n[i] >= 0 ? n[i] : fallback;
    };
    if (private_mode && (final == 'h' || final == 'l')) {
      const bool on = final == 'h';
      for (int mode : n) {
        if (mode == 1049) {
          // Acts only on a real change of screen, so a repeated switch neither overwrites the
          // saved cursor nor clears the alternate grid again. The cursor is not moved on entry,
          // and on leaving it returns to where it was.
          if (on && !on_alternate_) {
            saved_row_ = row_;
            saved_column_ = column_;
            on_alternate_ = true;
            alternate_ = Blank();
          } else if (!on && on_alternate_) {
            on_alternate_ = false;
            row_ = saved_row_;
            column_ = saved_column_;
          }
        } else if (mode == 25) {
          cursor_visible_ = on;
        } else if (mode == 7) {
          autowrap_ = on;
        } else if (mode == 2026) {
          // Only the end of an update takes a copy of the screen on show; its beginning records
          // nothing.
          if (!on) frames_.push_back(Current());
        } else {
          unknown_.push_back("mode ?" + std::to_string(mode));
        }
      }
      return;
    }
    if (private_mode) {
      unknown_.push_back("CSI " + params_ + final);
      return;
    }
    switch (final) {
      case 'H':
      case 'f':
        // Clamping keeps CellAt within the grid, and setting the column also drops a pending wrap.
        row_ = std::clamp(arg(0, 1), 1, rows_);
        column_ = std::clamp(arg(1, 1), 1, columns_);
        return;
      case 'A':
        row_ = std::max(1, row_ - arg(0, 1));
        return;
      case 'B':
        row_ = std::min(rows_, row_ + arg(0, 1));
        return;
      case 'C':
        column_ = std::min(columns_, column_ + arg(0, 1));
        return;
      case 'D':
        column_ = std::max(1, std::min(column_, columns_) - arg(0, 1));
        return;
      case 'J':
        if (arg(0, 0) == 2) {
          // Cleared cells take the current colours, not the defaults, and the cursor stays where
          // it is.
          std::fill(Current().begin(), Current().end(), Pen(U' '));
        } else {
          unknown_.push_back("CSI " + params_ + final);
        }
        return;
      case 'm':
        for (std::size_t i = 0; i < n.size(); ++i) {
          // A number left out counts as 0, so "ESC[m" resets the colours and blink.
          const int code = n[i] < 0 ? 0 : n[i];
          if (code == 0) {
            foreground_ = 39;
            background_ = 49;
            blink_ = false;
          } else if (code == 5) {
            blink_ = true;
          } else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97) || code == 39) {
            foreground_ = code;
          } else if ((code >= 40 && code <= 47) || code == 49) {
            background_ = code;
          } else {
            unknown_.push_back("SGR " + std::to_string(code));
          }
        }
        return;
      default:
        unknown_.push_back("CSI " + params_ + final);
    }
  }

  int rows_;
  int columns_;
  Grid normal_;
  Grid alternate_;
  bool on_alternate_ = false;
  bool cursor_visible_ = true;
  bool autowrap_ = true;
  int row_ = 1;
  // Runs from 1 to columns_ + 1, the last value meaning a pending wrap; code that indexes a cell
  // must bring it back into range first.
  int column_ = 1;
  int saved_row_ = 1;
  int saved_column_ = 1;
  int foreground_ = 39;
  int background_ = 49;
  bool blink_ = false;
  State state_ = State::kGround;
  std::string params_;
  char32_t code_point_ = 0;
  // Continuation bytes still expected; code_point_ is complete when this reaches 0.
  int utf8_pending_ = 0;
  std::size_t printed_ = 0;
  std::vector<Grid> frames_;
  std::vector<std::string> unknown_;
};

}  // namespace trelk::test_support
