/*
 * Checks the in-memory text screen: how colours become an attribute byte, how writing wraps and
 * scrolls, and how windows are framed. Each test builds a fresh model, moves the cursor, writes or
 * draws, and then reads cells back by row and column, both counted from 1. Write depends on the
 * cursor and colours left by earlier calls, so the order of calls within a test matters.
 * DrawWindow takes its own place and colours and leaves that state as it was.
 */
#include "screen/screen_model.h"

#include <gtest/gtest.h>

#include <string>

namespace trelk {
namespace {

// The characters of cells first_column to last_column of a row.
std::string Cells(const ScreenModel& model, int row, int first_column, int last_column) {
  // Columns count from 1 and the last is included: 75 to 80 becomes substr(74, 6).
  return model.RowText(row).substr(static_cast<std::size_t>(first_column - 1),
                                   static_cast<std::size_t>(last_column - first_column + 1));
}

// Takes the character as a code, so that line characters such as 196 or 205 can be given as
// numbers.
std::string Repeat(int count, unsigned char c) {
  return std::string(static_cast<std::size_t>(count), static_cast<char>(c));
}

TEST(ColourAttribute, BuildsBackgroundForegroundAndBlink) {
  struct Case {
    int foreground, background;
    int attribute;
  } cases[] = {
      {7, 9, 0x17},    // window colours: background 9 keeps its low three bits
      {7, 0, 0x07},    // plain colours
      {23, 1, 0x97},   // foreground 16 and up sets blink, keeps the low four bits
      {15, 7, 0x7F},   //
      {16, 0, 0x80},   //
      {31, 15, 0xFF},  //
      {8, 8, 0x08},    // background 8 is black again
  };
  for (const Case& c : cases) {
    // Background's low three bits go into bits 4 to 6, foreground's low four into bits 0 to 3. 23
    // on 1: 23 is 16 + 7, so 0x80 for blink, 0x10 and 0x07 make 0x97.
    EXPECT_EQ(ColourAttribute(c.foreground, c.background), c.attribute)
        << c.foreground << " on " << c.background;
  }
}

TEST(ScreenModel, ClearFillsWithBlanksInCurrentColoursAndHomesCursor) {
  ScreenModel model;
  model.MoveCursor(10, 10);
  model.Write("xyz", false);
  model.SetColours(14, 4);
  model.Clear();
  EXPECT_EQ(model.cursor_row(), 1);
  EXPECT_EQ(model.cursor_column(), 1);
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    for (int column = 1; column <= ScreenModel::kColumns; ++column) {
      // 14 on 4 is 0x4E. The text written at row 10 must be gone as well.
      ASSERT_EQ(model.At(row, column), (Cell{' ', 0x4E})) << row << "," << column;
    }
  }
}

TEST(ScreenModel, WriteUsesCurrentColoursAndMovesCursor) {
  ScreenModel model;
  model.SetColours(7, 9);
  model.MoveCursor(3, 10);
  model.Write("AB", false);
  EXPECT_EQ(model.At(3, 10), (Cell{'A', 0x17}));
  EXPECT_EQ(model.At(3, 11), (Cell{'B', 0x17}));
  // The cell after the text keeps the colours of a new model, as SetColours alone repaints
  // nothing.
  EXPECT_EQ(model.At(3, 12), (Cell{' ', 0x07}));
  EXPECT_EQ(model.cursor_row(), 3);
  EXPECT_EQ(model.cursor_column(), 12);
  model.Write("C", true);
  EXPECT_EQ(model.At(3, 12).ch, 'C');
  EXPECT_EQ(model.cursor_row(), 4);
  EXPECT_EQ(model.cursor_column(), 1);
}

TEST(ScreenModel, TextLongerThanColumnsLeftStartsOnNextRow) {
  ScreenModel model;
  model.MoveCursor(5, 75);  // 6 columns left: 75 to 80
  // Seven characters do not fit into six columns, so the whole text moves down and nothing is
  // split.
  model.Write("1234567", true);
  EXPECT_EQ(Cells(model, 5, 75, 80), "      ");
  EXPECT_EQ(Cells(model, 6, 1, 8), "1234567 ");
  EXPECT_EQ(model.cursor_row(), 7);

  // Exactly the columns left: stays on the row, and the line end after the
  // last column advances one row only.
  model.MoveCursor(10, 75);
  model.Write("abcdef", true);
  EXPECT_EQ(Cells(model, 10, 75, 80), "abcdef");
  EXPECT_EQ(Cells(model, 11, 1, 6), "      ");
  EXPECT_EQ(model.cursor_row(), 11);
  EXPECT_EQ(model.cursor_column(), 1);
}

TEST(ScreenModel, CharacterPastColumn80GoesToNextRowFromColumn1) {
  ScreenModel model;
  model.MoveCursor(2, 1);
  const std::string text = Repeat(80, 'a') + "bcd";
  // From column 1 a move to the next row would gain nothing, so the 83 characters start here and
  // wrap after the 80th.
  model.Write(text, false);
  EXPECT_EQ(model.RowText(2), Repeat(80, 'a'));
  EXPECT_EQ(Cells(model, 3, 1, 4), "bcd ");
  EXPECT_EQ(model.cursor_row(), 3);
  EXPECT_EQ(model.cursor_column(), 4);

  // Filling a row without a line end leaves the move for the next character.
  model.MoveCursor(8, 71);
  model.Write(Repeat(10, 'x'), false);
  EXPECT_EQ(model.cursor_row(), 8);
  model.Write("y", false);
  EXPECT_EQ(model.At(9, 1).ch, 'y');
}

TEST(ScreenModel, LineEndOnLastRowScrollsUp) {
  ScreenModel model;
  model.MoveCursor(1, 1);
  model.Write("first", true);
  model.MoveCursor(24, 1);
  model.Write("row 24", true);
  model.SetColours(7, 1);
  model.Write("row 25", true);  // cursor on row 25: the line end scrolls
  // The scroll moves each row up by one: "first" drops off the top and "row 24" ends up on row 23.
  EXPECT_EQ(Cells(model, 1, 1, 5), "     ");
  EXPECT_EQ(Cells(model, 23, 1, 6), "row 24");
  EXPECT_EQ(Cells(model, 24, 1, 6), "row 25");
  EXPECT_EQ(model.At(24, 1).attribute, 0x17);
  EXPECT_EQ(model.RowText(25), Repeat(80, ' '));
  EXPECT_EQ(model.At(25, 1).attribute, 0x17);  // the new row in the current colours
  EXPECT_EQ(model.cursor_row(), 25);
  EXPECT_EQ(model.cursor_column(), 1);

  // A character past column 80 of row 25 scrolls as well.
  model.MoveCursor(25, 80);
  model.Write("p", false);
  // The first write fills the last cell without scrolling; the second needs a new row, which
  // carries the "p" up to row 24.
  model.Write("q", false);
  EXPECT_EQ(model.At(24, 80).ch, 'p');
  EXPECT_EQ(model.At(25, 1).ch, 'q');
}

TEST(ScreenModel, GenerationChangesOnlyWithCells) {
  ScreenModel model;
  model.MoveCursor(4, 4);
  model.Write("same", false);
  const auto before = model.generation();
  model.MoveCursor(4, 4);
  model.Write("same", false);
  model.SetColours(3, 3);
  // Writing the same characters in the same colours changes no cell, and neither does moving the
  // cursor or choosing other colours.
  EXPECT_EQ(model.generation(), before);
  model.Write("!", false);
  EXPECT_NE(model.generation(), before);
}

TEST(DrawWindow, Style3TitleWindowFillsRows1To6) {
  ScreenModel model;
  model.SetColours(7, 0);
  model.Clear();
  model.MoveCursor(12, 34);
  // The corners given are those of the inside, columns 5 to 75 and rows 2 to 5. The frame lies one
  // cell further out, on columns 4 and 76 and rows 1 and 6. 7 on 9 gives the attribute 0x17.
  model.DrawWindow(5, 2, 75, 5, "", 3, 0, 7, 9, 0);

  EXPECT_EQ(Cells(model, 1, 4, 76), "\xD6" + Repeat(71, 196) + "\xB7");
  for (int row = 2; row <= 5; ++row) {
    EXPECT_EQ(Cells(model, row, 4, 76), "\xBA" + Repeat(71, ' ') + "\xBA") << row;
  }
  EXPECT_EQ(Cells(model, 6, 4, 76), "\xD3" + Repeat(71, 196) + "\xBD");
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    for (int column = 1; column <= ScreenModel::kColumns; ++column) {
      const bool inside = row <= 6 && column >= 4 && column <= 76;
      ASSERT_EQ(model.At(row, column).attribute, inside ? 0x17 : 0x07) << row << "," << column;
      if (!inside) {
        ASSERT_EQ(model.At(row, column).ch, ' ') << row << "," << column;
      }
    }
  }
  // Neither the cursor nor the current colours move.
  EXPECT_EQ(model.cursor_row(), 12);
  EXPECT_EQ(model.cursor_column(), 34);
  EXPECT_EQ(model.attribute(), 0x07);
}

TEST(DrawWindow, FrameCharactersOfEachStyle) {
  struct Case {
    int style;
    const char*
        corners_and_lines;  // top left, top, top right, side, bottom left, bottom, bottom right
  } cases[] = {
      {0, "       "},
      {1, "\xDA\xC4\xBF\xB3\xC0\xC4\xD9"},
      {2, "\xC9\xCD\xBB\xBA\xC8\xCD\xBC"},
      {3, "\xD6\xC4\xB7\xBA\xD3\xC4\xBD"},
      {4, "\xD5\xCD\xB8\xB3\xD4\xCD\xBE"},
      {7, "\xD5\xCD\xB8\xB3\xD4\xCD\xBE"},    // above 4 acts as 4
      {255, "\xD5\xCD\xB8\xB3\xD4\xCD\xBE"},  //
  };
  for (const Case& c : cases) {
    ScreenModel model;
    model.MoveCursor(1, 1);
    // 400 dots fill rows 1 to 5, so a cell the window leaves out, or one it wrongly touches, can
    // be told apart.
    model.Write(Repeat(80 * 5, '.'), false);  // frame cells of style 0 must become blanks
    model.DrawWindow(11, 2, 13, 3, "", c.style, 0, 7, 9, 0);
    const std::string f = c.corners_and_lines;
    // The inside is three columns wide, so the line character stands three times between the
    // corners.
    const std::string top = {f[0], f[1], f[1], f[1], f[2]};
    const std::string middle = {f[3], ' ', ' ', ' ', f[3]};
    const std::string bottom = {f[4], f[5], f[5], f[5], f[6]};
    EXPECT_EQ(Cells(model, 1, 10, 14), top) << c.style;
    EXPECT_EQ(Cells(model, 2, 10, 14), middle) << c.style;
    EXPECT_EQ(Cells(model, 3, 10, 14), middle) << c.style;
    EXPECT_EQ(Cells(model, 4, 10, 14), bottom) << c.style;
    EXPECT_EQ(Cells(model, 1, 9, 9), ".") << c.style;
    EXPECT_EQ(Cells(model, 1, 15, 15), ".") << c.style;
    EXPECT_EQ(Cells(model, 5, 10, 14), ".....") << c.style;
  }
}

TEST(DrawWindow, TitleShownOnlyWhenTwoShorterThanWidth) {
  const std::string title68 = Repeat(68, 'T');
  ScreenModel shown;
  // The limit comes from 75 - 5 = 70, less the two brackets: 68 characters are shown, 69 are not.
  // Brackets and title take 70 of the 71 cells between the corners, which leaves one line
  // character at column 75.
  shown.DrawWindow(5, 2, 75, 5, title68, 2, 0, 7, 9, 0);
  // Cells of the top line counted from its first (column 4).
  EXPECT_EQ(shown.At(1, 4).ch, 201);
  EXPECT_EQ(shown.At(1, 5).ch, '[');
  EXPECT_EQ(Cells(shown, 1, 6, 73), title68);
  EXPECT_EQ(shown.At(1, 74).ch, ']');
  EXPECT_EQ(shown.At(1, 75).ch, 205);
  EXPECT_EQ(shown.At(1, 76).ch, 187);
  EXPECT_EQ(shown.At(1, 40).attribute, 0x17);

  ScreenModel hidden;
  hidden.DrawWindow(5, 2, 75, 5, Repeat(69, 'T'), 2, 0, 7, 9, 0);
  // A title that is too long is left out whole, not cut, and the top line stays unbroken.
  EXPECT_EQ(Cells(hidden, 1, 4, 76), "\xC9" + Repeat(71, 205) + "\xBB");
}

TEST(DrawWindow, AttributeOfBlinkingForeground) {
  ScreenModel model;
  // An inside of two cells on one row makes a window of 4 by 3. Frame and inside get the same
  // attribute, and column 5 keeps the model's own.
  model.DrawWindow(2, 2, 3, 2, "", 1, 0, 23, 1, 0);
  for (int row = 1; row <= 3; ++row) {
    for (int column = 1; column <= 4; ++column) {
      EXPECT_EQ(model.At(row, column).attribute, 0x97) << row << "," << column;
    }
  }
  EXPECT_EQ(model.At(1, 5).attribute, 0x07);
}

}  // namespace
}  // namespace trelk
