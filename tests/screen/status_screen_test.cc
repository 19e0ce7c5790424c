#include "screen/status_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trelk {
namespace {

using Mark = StatusScreen::Mark;

std::string Cells(const ScreenModel& model, int row, int first_column, int count) {
  return model.RowText(row).substr(static_cast<std::size_t>(first_column - 1),
                                   static_cast<std::size_t>(count));
}

std::string Repeat(int count, unsigned char c) {
  return std::string(static_cast<std::size_t>(count), static_cast<char>(c));
}

// Records what the status screen hands to its output.
class RecordingOutput : public ScreenOutput {
 public:
  void Begin() override { ++begins; }
  void Update(const ScreenModel&) override { ++updates; }
  void Flush(const ScreenModel& model) override {
    ++flushes;
    last_flushed = model.RowText(1);
  }
  void Finish(const std::vector<std::string>& finish_lines, bool finish_failed) override {
    ++finishes;
    lines = finish_lines;
    failed = finish_failed;
  }

  int begins = 0, updates = 0, flushes = 0, finishes = 0;
  std::string last_flushed;
  std::vector<std::string> lines;
  bool failed = false;
};

TEST(StatusScreen, TitleScreenLayout) {
  StatusScreen screen(nullptr);
  screen.model().SetColours(4, 4);
  screen.model().MoveCursor(1, 1);
  screen.model().Write(Repeat(2000, 'x'), false);  // the title screen clears it all
  screen.ShowTitleScreen();
  const ScreenModel& m = screen.model();

  // Frames: title window style 3 on rows 1 and 6, the others style 2.
  EXPECT_EQ(Cells(m, 1, 4, 73), "\xD6" + Repeat(71, 196) + "\xB7");
  EXPECT_EQ(Cells(m, 6, 4, 73), "\xD3" + Repeat(71, 196) + "\xBD");
  EXPECT_EQ(Cells(m, 8, 4, 73), "\xC9" + Repeat(71, 205) + "\xBB");
  EXPECT_EQ(Cells(m, 15, 4, 73), "\xC8" + Repeat(71, 205) + "\xBC");
  EXPECT_EQ(Cells(m, 17, 4, 73), "\xC9" + Repeat(71, 205) + "\xBB");
  EXPECT_EQ(Cells(m, 21, 4, 73), "\xC8" + Repeat(71, 205) + "\xBC");
  for (int row : {2, 3, 4, 5}) {
    EXPECT_EQ(m.At(row, 4).ch, 186) << row;
    EXPECT_EQ(m.At(row, 76).ch, 186) << row;  // the texts stay inside the window
  }
  for (int row : {9, 10, 11, 12, 13, 14, 18, 19, 20}) {
    EXPECT_EQ(m.At(row, 4).ch, 186) << row;
    EXPECT_EQ(m.At(row, 76).ch, 186) << row;
  }

  EXPECT_EQ(Cells(m, 2, 32, 18), "T.R.E.L.K. v: 3.55");
  EXPECT_NE(m.At(3, 24).ch, ' ');
  EXPECT_NE(m.At(4, 21).ch, ' ');
  EXPECT_NE(m.At(5, 20).ch, ' ');
  EXPECT_EQ(Cells(m, 18, 14, 10), "Scanning :");
  EXPECT_EQ(Cells(m, 19, 15, 10), "Reading : ");
  EXPECT_EQ(Cells(m, 20, 15, 10), "Writing : ");
  EXPECT_EQ(Cells(m, 18, 50, 15), "Reading Line #:");
  EXPECT_EQ(Cells(m, 20, 50, 15), "Writing Line #:");
  EXPECT_EQ(m.At(18, 14).attribute, 0x17);
  EXPECT_EQ(m.At(2, 32).attribute, 0x17);

  // Rows 7 and 16 and the columns outside 4 to 76 keep the cleared screen.
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    for (int column = 1; column <= ScreenModel::kColumns; ++column) {
      const bool framed = (row <= 6 || (row >= 8 && row <= 15) || (row >= 17 && row <= 21)) &&
                          column >= 4 && column <= 76;
      if (!framed) {
        ASSERT_EQ(m.At(row, column), (Cell{' ', 0x07})) << row << "," << column;
      }
      if (framed) {
        ASSERT_EQ(m.At(row, column).attribute, 0x17) << row << "," << column;
      }
    }
  }
  EXPECT_EQ(m.attribute(), 0x17);  // the window colours stay set
}

TEST(StatusScreen, DirectoryPanelLinesAndColours) {
  StatusScreen screen(nullptr);
  screen.ShowTitleScreen();
  const std::string description = "Utilities" + Repeat(25, ' ');
  screen.ShowDirectoryPanel("TRELK.CNF", "MAIN BOARD   ", "C:\\FILES\\DIR1.LST  ", description,
                            "C:\\FILES\\TRELK\\DIR1.HDR");
  const ScreenModel& m = screen.model();
  EXPECT_EQ(Cells(m, 9, 5, 36), "Configuration file in use :TRELK.CNF");
  EXPECT_EQ(Cells(m, 11, 20, 26), "Processing : MAIN BOARD   ");
  EXPECT_EQ(Cells(m, 12, 20, 32), "File spec  : C:\\FILES\\DIR1.LST  ");
  EXPECT_EQ(Cells(m, 13, 20, 47), "Description: " + description);
  // The header path (23 characters) and 14 blanks: 37 columns from 33.
  EXPECT_EQ(Cells(m, 14, 20, 13), "Dir Header : ");
  EXPECT_EQ(Cells(m, 14, 33, 37), "C:\\FILES\\TRELK\\DIR1.HDR" + Repeat(14, ' '));
  EXPECT_EQ(m.At(9, 5).attribute, 0x17);
  EXPECT_EQ(m.At(14, 60).attribute, 0x17);
  EXPECT_EQ(m.attribute(), 0x07);  // plain colours after the panel
  EXPECT_EQ(m.cursor_row(), 15);
  EXPECT_EQ(m.cursor_column(), 1);
}

TEST(StatusScreen, HeaderPathPaddedTo37Columns) {
  struct Case {
    int length;
    int written;  // columns from 33 that the path and its blanks take
  } cases[] = {
      {5, 37},
      {37, 37},  // exactly 37: no blanks after it
      {40, 40},  // longer: written whole, no blanks, no failure
  };
  for (const Case& c : cases) {
    StatusScreen screen(nullptr);
    screen.ShowTitleScreen();
    screen.model().MoveCursor(14, 33);
    screen.model().Write(Repeat(43, '#'), false);  // the previous directory's path
    const std::string path = Repeat(c.length, 'P');
    screen.ShowDirectoryPanel("TRELK.CNF", "MAIN", "A", "B", path);
    const ScreenModel& m = screen.model();
    EXPECT_EQ(Cells(m, 14, 33, c.length), path) << c.length;
    EXPECT_EQ(Cells(m, 14, 33 + c.length, c.written - c.length), Repeat(c.written - c.length, ' '))
        << c.length;
    EXPECT_EQ(m.At(14, 33 + c.written).ch, '#') << c.length;
  }
}

TEST(StatusScreen, LongConfigurationFileNameMovesToRow10) {
  // 49 columns are left after the label (32 to 80).
  StatusScreen fits(nullptr);
  fits.ShowTitleScreen();
  fits.ShowDirectoryPanel(Repeat(49, 'C'), "MAIN", "A", "B", "H");
  EXPECT_EQ(Cells(fits.model(), 9, 32, 49), Repeat(49, 'C'));
  EXPECT_EQ(fits.model().At(10, 1), (Cell{' ', 0x07}));

  StatusScreen moves(nullptr);
  moves.ShowTitleScreen();
  moves.ShowDirectoryPanel(Repeat(50, 'C'), "MAIN", "A", "B", "H");
  const ScreenModel& m = moves.model();
  EXPECT_EQ(Cells(m, 9, 5, 27), "Configuration file in use :");
  EXPECT_EQ(Cells(m, 9, 32, 45), Repeat(44, ' ') + "\xBA");
  EXPECT_EQ(Cells(m, 10, 1, 51), Repeat(50, 'C') + " ");
  EXPECT_EQ(m.At(10, 1).attribute, 0x17);
  EXPECT_EQ(Cells(m, 11, 20, 17), "Processing : MAIN");
}

TEST(StatusScreen, MarkStepFollowsTheCallTable) {
  StatusScreen screen(nullptr);
  screen.ShowTitleScreen();
  const ScreenModel& m = screen.model();
  auto marks = [&] {
    return std::string{static_cast<char>(m.At(18, 27).ch), static_cast<char>(m.At(19, 27).ch),
                       static_cast<char>(m.At(20, 27).ch)};
  };
  const std::string mark = "\xFE";

  screen.MarkStep(Mark::kMark, Mark::kBlank, Mark::kBlank);  // tally scan starts
  EXPECT_EQ(marks(), mark + "  ");
  screen.MarkStep(Mark::kBlank, Mark::kUnchanged, Mark::kUnchanged);  // scan ends
  EXPECT_EQ(marks(), "   ");
  screen.MarkStep(Mark::kUnchanged, Mark::kMark, Mark::kUnchanged);  // header file created
  EXPECT_EQ(marks(), " " + mark + " ");  // header writing: only row 19 marked
  screen.MarkStep(Mark::kUnchanged, Mark::kBlank, Mark::kMark);  // block written
  EXPECT_EQ(marks(), "  " + mark);
  screen.MarkStep(Mark::kUnchanged, Mark::kMark, Mark::kBlank);  // block read
  EXPECT_EQ(marks(), " " + mark + " ");
  screen.MarkStep(Mark::kMark, Mark::kUnchanged, Mark::kUnchanged);
  EXPECT_EQ(marks(), mark + mark + " ");
  EXPECT_EQ(m.At(19, 27).attribute, 0x17);
  EXPECT_EQ(m.At(18, 26).ch, ' ');
  EXPECT_EQ(m.At(18, 28).ch, ' ');

  // After the panel (plain colours) a mark is in the window colours again,
  // and they stay set.
  screen.ShowDirectoryPanel("TRELK.CNF", "MAIN", "A", "B", "H");
  screen.MarkStep(Mark::kBlank, Mark::kUnchanged, Mark::kUnchanged);
  EXPECT_EQ(m.At(18, 27), (Cell{' ', 0x17}));
  EXPECT_EQ(m.attribute(), 0x17);
}

TEST(StatusScreen, CountersCoverThePreviousValue) {
  StatusScreen screen(nullptr);
  screen.ShowTitleScreen();
  screen.model().MoveCursor(18, 65);
  screen.model().Write("XXXX", false);
  screen.ShowReadCount(7);
  const ScreenModel& m = screen.model();
  EXPECT_EQ(Cells(m, 18, 65, 4), " 7 X");
  EXPECT_EQ(m.At(18, 65).attribute, 0x17);
  EXPECT_EQ(m.cursor_row(), 19);

  screen.ShowWriteCount(123456);
  EXPECT_EQ(Cells(screen.model(), 20, 65, 9), " 123456  ");
  EXPECT_EQ(Cells(m, 18, 65, 4), " 7 X");
}

// An output that lets a frame go out only when the test says so.
class PacedOutput : public ScreenOutput {
 public:
  bool FrameDue() override {
    ++asked;
    return due;
  }
  bool SendsFrames() const override { return sends; }
  void Finish(const std::vector<std::string>&, bool) override {}
  bool due = false;
  bool sends = true;
  int asked = 0;
};

// Counter values held back between frames leave the same cells and cursor
// as writing every value, also where a NumberText gets shorter (the
// exponent form from 10,000,000, a smaller or a fractional count). The first
// value of each run goes out in a frame; the others are held back. Without
// a terminal (or an output that sends no frame while the run works, which
// is then never asked) every value is held until the model is used.
TEST(StatusScreen, HeldBackCountersShowWhatEveryValueWouldHave) {
  const std::vector<std::vector<float>> runs = {
      {1, 2, 3, 250, 251, 300},
      {9999998, 9999999, 10000000},  // " 1E+07 9 "
      {1, 2.5f, 3},                  // " 3 5 "
      {1000, 999, 5},
      {-3, 7, 12},
      {12345678, 10000002, 10000003},
  };
  for (const std::vector<float>& values : runs) {
    PacedOutput every_frame;
    every_frame.due = true;
    StatusScreen every(&every_frame);
    PacedOutput output;
    StatusScreen held(&output);
    StatusScreen plain(nullptr);
    PacedOutput frameless_output;
    frameless_output.due = true;
    frameless_output.sends = false;
    StatusScreen frameless(&frameless_output);
    for (StatusScreen* screen : {&every, &held, &plain, &frameless}) {
      screen->ShowTitleScreen();
      for (bool writing : {false, true}) {
        for (std::size_t i = 0; i < values.size(); ++i) {
          output.due = i == 0;
          if (writing) {
            screen->ShowWriteCount(values[i]);
          } else {
            screen->ShowReadCount(values[i]);
          }
        }
      }
      screen->ShowReadCount(values.back());  // the reading counter shown last
    }
    const ScreenModel& a = every.model();
    EXPECT_EQ(frameless_output.asked, 0);
    EXPECT_GT(every_frame.asked, 0);
    for (const ScreenModel* b : {&held.model(), &plain.model(), &frameless.model()}) {
      for (int row : {18, 20}) EXPECT_EQ(b->RowText(row), a.RowText(row)) << values[1];
      EXPECT_EQ(b->cursor_row(), a.cursor_row()) << values[1];
      EXPECT_EQ(b->cursor_column(), a.cursor_column()) << values[1];
    }
  }
  // The exponent form is shorter and leaves the last digit of the value before.
  StatusScreen screen(nullptr);
  screen.ShowTitleScreen();
  screen.ShowReadCount(9999999);
  screen.ShowReadCount(10000000);
  EXPECT_EQ(Cells(screen.model(), 18, 65, 9), " 1E+07 9 ");
}

TEST(StatusScreen, ClearCountsBlanksTheTotalsWidth) {
  StatusScreen screen(nullptr);
  screen.ShowTitleScreen();
  screen.ShowReadCount(300);
  screen.ShowWriteCount(300);
  const ScreenModel& m = screen.model();
  EXPECT_EQ(Cells(m, 18, 65, 5), " 300 ");
  // Marks in the columns after the four a total of 300 takes.
  screen.model().MoveCursor(18, 69);
  screen.model().Write("Z", false);
  screen.model().MoveCursor(20, 69);
  screen.model().Write("Z", false);
  screen.ClearCounts(300);
  EXPECT_EQ(Cells(m, 18, 65, 5), "    Z");
  EXPECT_EQ(Cells(m, 20, 65, 5), "    Z");
}

TEST(StatusScreen, ClosingScreen) {
  RecordingOutput output;
  StatusScreen screen(&output);
  screen.ShowTitleScreen();
  screen.ShowClosingScreen(" TRELK v:3.55 ");
  const ScreenModel& m = screen.model();
  EXPECT_EQ(m.RowText(1), " Thank you for using TRELK v:3.55 " + Repeat(46, ' '));
  for (int row = 2; row <= ScreenModel::kRows; ++row) EXPECT_EQ(m.RowText(row), Repeat(80, ' '));
  EXPECT_EQ(m.At(1, 2).attribute, 0x07);
  EXPECT_EQ(m.At(20, 40).attribute, 0x07);
  EXPECT_EQ(m.cursor_row(), 2);
  EXPECT_EQ(output.finishes, 1);
  EXPECT_EQ(output.lines, std::vector<std::string>{" Thank you for using TRELK v:3.55 "});
  EXPECT_FALSE(output.failed);
  // The output saw the closing screen before it finished.
  EXPECT_EQ(output.last_flushed, m.RowText(1));
}

TEST(StatusScreen, AbortReportAndOnlyOneFinish) {
  RecordingOutput output;
  StatusScreen screen(&output);
  screen.ShowTitleScreen();
  screen.ShowReadCount(12);
  const std::vector<std::string> lines = {"Program has aborted abnormally.", "",
                                          "Error  53  occured"};
  screen.ShowAbortReport(lines);
  const ScreenModel& m = screen.model();
  EXPECT_EQ(Cells(m, 1, 1, 32), "Program has aborted abnormally. ");
  EXPECT_EQ(m.RowText(2), Repeat(80, ' '));
  EXPECT_EQ(Cells(m, 3, 1, 19), "Error  53  occured ");
  EXPECT_EQ(m.RowText(18), Repeat(80, ' '));
  EXPECT_EQ(output.finishes, 1);
  EXPECT_EQ(output.lines, lines);
  EXPECT_TRUE(output.failed);

  const int calls = output.updates + output.flushes;
  screen.ShowClosingScreen(" TRELK v:3.55 ");
  screen.ShowReadCount(13);
  EXPECT_EQ(output.finishes, 1);
  EXPECT_EQ(output.updates + output.flushes, calls);
}

TEST(StatusScreen, StartsOutputOnceAndPacesPerLineAndPerBlockChanges) {
  RecordingOutput output;
  StatusScreen screen(&output);
  screen.ShowTitleScreen();
  screen.ShowTitleScreen();
  EXPECT_EQ(output.begins, 1);
  EXPECT_EQ(output.flushes, 2);

  screen.ShowDirectoryPanel("TRELK.CNF", "MAIN", "A", "B", "H");
  screen.MarkStep(Mark::kMark, Mark::kBlank, Mark::kBlank);
  screen.WriteMessageLine("Subdirectory could not be created");
  EXPECT_EQ(output.flushes, 5);
  EXPECT_EQ(output.updates, 0);

  // Per line and per block of a listing copy: paced.
  screen.MarkStep(Mark::kUnchanged, Mark::kMark, Mark::kBlank);
  screen.ShowReadCount(1);
  screen.MarkStep(Mark::kUnchanged, Mark::kBlank, Mark::kMark);
  screen.ShowWriteCount(1);
  screen.MarkStep(Mark::kBlank, Mark::kMark, Mark::kUnchanged);
  EXPECT_EQ(output.updates, 5);
  EXPECT_EQ(output.flushes, 5);
  // Once per listing: at once.
  screen.ClearCounts(1);
  EXPECT_EQ(output.flushes, 6);
}

TEST(StatusScreen, MessageLineAtTheCursor) {
  StatusScreen screen(nullptr);
  screen.ShowTitleScreen();
  screen.ShowDirectoryPanel("TRELK.CNF", "MAIN", "A", "B", "H");
  screen.WriteMessageLine("Subdirectory could not be created");
  const ScreenModel& m = screen.model();
  EXPECT_EQ(Cells(m, 15, 1, 34), "Subdirectory could not be created\xCD");
  EXPECT_EQ(m.At(15, 1).attribute, 0x07);
  EXPECT_EQ(m.cursor_row(), 16);
}

}  // namespace
}  // namespace trelk
