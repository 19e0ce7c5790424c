/*
 * Writes header files through WriteHeaderFile into a temporary board directory and checks the
 * bytes read back. The expected output is a box of 13 lines, preceded by up to two include lines.
 * The fixture shares one board, configuration and set of tallies, so a test sets the values it
 * needs first and then writes, either through Write() or by a direct call when it needs another
 * clock, board or path. Colour codes count in the exact comparisons but are stripped wherever a
 * column or width is measured.
 */
#include "directory/header_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fsys/failure.h"
#include "screen/status_screen.h"
#include "support/report_fixture.h"

namespace trelk {

namespace test_support {
// The writers' board with the status screen the HeaderFile's step marks.
struct ScreenBoard : TestBoard {
  // Built on a null pointer; the tests look at the cells of its model() instead.
  StatusScreen screen{nullptr};
};
}  // namespace test_support

namespace {

using test_support::Blanks;
using test_support::C;
using test_support::Escaped;
using test_support::Rep;

constexpr char kBar = '\xBA';
// The same file under its DOS name and under its host path in the board's directory: a test writes
// by the first and reads by the second, so the two have to change together.
constexpr const char* kHeaderDos = "C:\\DIR1\\TRELK\\DIR1.HDR";
constexpr const char* kHeaderHost = "DIR1/TRELK/DIR1.HDR";

// The box's lines 1, 3 and 13 never change with the inputs.
std::string TopLine() { return C(1) + Rep(1, 201) + Rep(77, 205) + Rep(1, 187); }
// 79 columns like the other box lines: a side piece, 77 rule characters, a side piece.
std::string SingleRule() { return C(1) + Rep(1, 199) + Rep(77, 196) + Rep(1, 182); }

// One number of lines 9 and 10: its 13-character field, then 8 blanks.
std::string Field(std::string_view digits) {
  // "5,000" gives 8 blanks, the 5 characters and 8 blanks more, 21 in all. Three such fields, the
  // 13-character label and one blank fill the 77 columns between the bars. Over 13 characters the
  // first count would go negative, so the too-wide case spells out its text by hand.
  return Blanks(13 - static_cast<int>(digits.size())) + std::string(digits) + Blanks(8);
}

class HeaderFileTest : public ::testing::Test {
 protected:
  // The directory has to exist before the write, as UncreatableFileFails shows for a path without
  // one.
  HeaderFileTest() { board.dir.MakeDir("DIR1/TRELK"); }

  // Uses config and tallies as they stand at the call, and each call replaces the file of the call
  // before.
  std::vector<std::string> Write(std::string_view description, int conference, int directory) {
    WriteHeaderFile({board.fs, board.clock, board.screen, config}, kHeaderDos,
                    {description, conference, directory, tallies});
    return test_support::SplitLines(board.dir.Read(kHeaderHost));
  }

  test_support::ScreenBoard board;
  Configuration config = test_support::TestConfig();
  // Starts at zero in each test, since the framework builds a new fixture for every one.
  Tallies tallies;
};

TEST_F(HeaderFileTest, WritesBothIncludeLinesAndTheWholeBox) {
  config.title_include = 'Y';
  board.dir.Write("DISP/0.3", "numbered description\r\n");
  // Longer than the whole new file, so leftover bytes would show up in the comparison.
  board.dir.Write(kHeaderHost, std::string(5000, 'x'));  // replaced whole
  tallies.online = {12, 5000};
  tallies.deleted = {3, 1234567};
  tallies.off_line = {7, 2048};

  // 34 characters with its padding. Only the 13 used ones count for centring: 77 - 13 leaves 64,
  // 32 of rule on either side.
  const std::string description = "Utility Files" + Blanks(21);  // 13 characters used
  WriteHeaderFile({board.fs, board.clock, board.screen, config}, kHeaderDos,
                  {description, 1, 3, tallies});

  const std::vector<std::string> expected = {
      "%C:\\DISP\\TITLE",
      "%C:\\DISP\\0.3",
      TopLine(),
      C(1) + kBar + Blanks(32) + C(2) + "Sunrise BBS" + C(1) + Blanks(34) + kBar,
      SingleRule(),
      C(1) + kBar + Rep(32, 196) + C(3) + "Utility Files" + C(1) + Rep(32, 196) + kBar,
      SingleRule(),
      C(1) + kBar + Blanks(18) + C(4) + std::string(test_support::kUpdated) + Blanks(20) + C(1) +
          kBar,
      SingleRule(),
      C(1) + kBar + Blanks(20) + C(5) + "ONLINE" + Blanks(13) + "OFF-LINE" + Blanks(14) +
          "DELETED" + C(1) + Blanks(9) + kBar,
      // Online, off-line, deleted.
      C(1) + kBar + C(6) + " Total Files:" + C(7) + Field("12") + Field("7") + Field("3") + C(1) +
          " " + kBar,
      C(1) + kBar + C(6) + " Total Bytes:" + C(7) + Field("5,000") + Field("2,048") +
          Field("1,234,567") + C(1) + " " + kBar,
      C(1) + Rep(1, 204) + Rep(11, 205) + Rep(1, 203) + Rep(8, 205) + Rep(1, 203) + Rep(9, 205) +
          Rep(1, 203) + Rep(46, 205) + Rep(1, 185),
      C(1) + kBar + C(8) + "    FILE   " + C(1) + kBar + C(8) + " LENGTH" + C(1) + " " + kBar +
          C(8) + "  DATE  " + C(1) + " " + kBar + " " + C(8) + "  DESCRIPTION" + Blanks(17) +
          " TRELK v:3.55 " + C(1) + " " + kBar,
      C(1) + Rep(1, 200) + Rep(11, 205) + Rep(1, 202) + Rep(8, 205) + Rep(1, 202) + Rep(9, 205) +
          Rep(1, 202) + Rep(46, 205) + Rep(1, 188),
  };
  const std::string text = board.dir.Read(kHeaderHost);
  EXPECT_EQ(Escaped(text), Escaped(test_support::JoinLines(expected)));

  const std::vector<std::string> lines = test_support::SplitLines(text);
  test_support::ExpectBoxWidths(lines, 2, 13);
  ASSERT_EQ(lines.size(), 15u);
  // Column layout: the bars of line 12 stand under the branches of 11 and 13.
  const std::string heads = test_support::StripCodes(lines[13]);
  const std::string branches = test_support::StripCodes(lines[12]);
  const std::string bottom = test_support::StripCodes(lines[14]);
  // Columns count from 1. The widths 11, 8, 9 and 46 between the bars put these at 1, 13, 22, 32
  // and 79.
  for (std::size_t column : {1u, 13u, 22u, 32u, 79u}) {
    EXPECT_EQ(heads[column - 1], kBar) << column;
  }
  for (std::size_t column : {13u, 22u, 32u}) {
    EXPECT_EQ(branches[column - 1], '\xCB') << column;
    EXPECT_EQ(bottom[column - 1], '\xCA') << column;
  }
  // "DELETED" ends where the third number ends: column 69.
  EXPECT_EQ(test_support::StripCodes(lines[9]).find("DELETED") + 7, 69u);
  // 1 bar, 13 of label, two fields of 21 and the 13 of the third number make 69.
  EXPECT_EQ(test_support::StripCodes(lines[10]).find_last_of('3') + 1, 69u);
}

// The numbered file is named by the conference less one, a dot and the directory without padding:
// conference 2, directory 1000 gives 1.1000. Its include line appears only if that file exists.
TEST_F(HeaderFileTest, IncludeLinesDependOnTitleIncludeAndTheNumberedFile) {
  const struct {
    char title_include;
    int conference, directory;
    const char* existing;  // host file under the display path, or nullptr
    std::vector<std::string> includes;
  } cases[] = {
      {'N', 1, 3, nullptr, {}},
      {'N', 1, 3, "DISP/0.3", {"%C:\\DISP\\0.3"}},
      {'N', 2, 1000, "DISP/1.1000", {"%C:\\DISP\\1.1000"}},
      {'N', 1, 30, "DISP/0.3", {}},                // 0.30 is another name
      {'Y', 1, 3, nullptr, {"%C:\\DISP\\TITLE"}},  // TITLE is not tested for
      {'Y', 3, 1001, "DISP/2.1001", {"%C:\\DISP\\TITLE", "%C:\\DISP\\2.1001"}},
      {'y', 1, 3, nullptr, {}},  // only an upper-case Y (decoding upper-cases)
  };
  for (const auto& c : cases) {
    // A new board for each case, or a numbered file from an earlier case would still be found.
    test_support::ScreenBoard fresh;
    fresh.dir.MakeDir("DIR1/TRELK");
    if (c.existing != nullptr) fresh.dir.Write(c.existing, "x");
    config.title_include = c.title_include;
    WriteHeaderFile({fresh.fs, fresh.clock, fresh.screen, config}, kHeaderDos,
                    {"Files", c.conference, c.directory, tallies});
    const std::vector<std::string> lines = test_support::SplitLines(fresh.dir.Read(kHeaderHost));
    SCOPED_TRACE(std::string(1, c.title_include) + " " + std::to_string(c.conference) + "." +
                 std::to_string(c.directory));
    // Stops here on a wrong count, which keeps the indexing below within the lines.
    ASSERT_EQ(lines.size(), c.includes.size() + 13);
    for (std::size_t i = 0; i < c.includes.size(); ++i) EXPECT_EQ(lines[i], c.includes[i]);
    EXPECT_EQ(Escaped(lines[c.includes.size()]), Escaped(TopLine()));
  }
}

// The expected left fill is 38 less half the text's length, a half rounded to the even number; the
// right fill takes the rest of 77. Length 11 gives 5.5, rounded to 6, so 32 and 34; length 13
// gives 6.5, also rounded to 6, so 32 and 32.
TEST_F(HeaderFileTest, EmptyDescriptionAndTitleWidths) {
  const struct {
    std::string title;
    std::string description;
    std::string shown;  // the description without its trailing blanks
    int title_left, title_right, desc_left, desc_right;
  } cases[] = {
      {"Sunrise BBS", Blanks(34), "", 32, 34, 38, 39},  // 11 characters; empty description
      {"Sunrise BBS 2", "Twelve chars", "Twelve chars", 32, 32, 32, 33},
      {"", "Ten chars!" + Blanks(24), "Ten chars!", 38, 39, 33, 34},
      {"", " Ten chars" + Blanks(24), " Ten chars", 38, 39, 33, 34},  // leading blank stays
      {std::string(40, 'T'), std::string(34, 'd'), std::string(34, 'd'), 18, 19, 21, 22},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title + "|" + c.description);
    config.board_title = c.title;
    const std::vector<std::string> lines = Write(c.description, 1, 1);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(Escaped(lines[1]), Escaped(C(1) + kBar + Blanks(c.title_left) + C(2) + c.title +
                                         C(1) + Blanks(c.title_right) + kBar));
    EXPECT_EQ(Escaped(lines[3]), Escaped(C(1) + kBar + Rep(c.desc_left, 196) + C(3) + c.shown +
                                         C(1) + Rep(c.desc_right, 196) + kBar));
    test_support::ExpectBoxWidths(lines, 0, 13);
  }
}

TEST_F(HeaderFileTest, CountsZeroAndTooWide) {
  std::vector<std::string> lines = Write("Files", 1, 1);
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[8], C(1) + kBar + C(6) + " Total Files:" + C(7) + Field("0") + Field("0") +
                          Field("0") + C(1) + " " + kBar);
  EXPECT_EQ(lines[9], C(1) + kBar + C(6) + " Total Bytes:" + C(7) + Field("0") + Field("0") +
                          Field("0") + C(1) + " " + kBar);

  // 1,234,567,890,123 needs 17 positions: "%" and the whole text, the line
  // grows by 5; nothing is cut.
  tallies.online = {1, 1234567890123};
  tallies.off_line = {1234567, 0};
  lines = Write("Files", 1, 1);
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[9], C(1) + kBar + C(6) + " Total Bytes:" + C(7) + "%1,234,567,890,123" +
                          Blanks(8) + Field("0") + Field("0") + C(1) + " " + kBar);
  // "%" and 17 characters take 18 places instead of 13, so 79 becomes 84.
  EXPECT_EQ(test_support::StripCodes(lines[9]).size(), 84u);
  EXPECT_EQ(lines[8], C(1) + kBar + C(6) + " Total Files:" + C(7) + Field("1") +
                          Field("1,234,567") + Field("0") + C(1) + " " + kBar);
}

// The neighbouring rows are checked too, so a mark set one row off, or on several rows, fails.
TEST_F(HeaderFileTest, MovesTheProgressMarkToTheReadingRow) {
  Write("Files", 1, 1);
  EXPECT_EQ(board.screen.model().At(19, 27).ch, 254);
  EXPECT_NE(board.screen.model().At(18, 27).ch, 254);
  EXPECT_NE(board.screen.model().At(20, 27).ch, 254);
}

// A clock that gives its readings in turn, then repeats the last.
class SteppingClock : public Clock {
 public:
  // Needs at least one reading, because Now() indexes the list without testing for an empty one.
  explicit SteppingClock(std::vector<ClockReading> readings) : readings_(std::move(readings)) {}
  ClockReading Now() override {
    const ClockReading r = readings_[next_];
    // Stops at the last index: with two readings the calls give the first, the second, then the
    // second again.
    if (next_ + 1 < readings_.size()) ++next_;
    return r;
  }
  std::int64_t MonotonicMilliseconds() override { return 0; }

 private:
  std::vector<ClockReading> readings_;
  std::size_t next_ = 0;
};

// Pins the order as well: time before date would give 01-01-2024 at 23:59:59, and one reading for
// both 12-31-2023 at 23:59:59. Another Now() call ahead of them would use up the first reading.
TEST_F(HeaderFileTest, DateAndTimeAreSeparateReadings) {
  // The date is read just before midnight, the time just after it.
  SteppingClock clock(
      {ClockReading{2023, 12, 31, 23, 59, 59, 0}, ClockReading{2024, 1, 1, 0, 0, 1, 0}});
  WriteHeaderFile({board.fs, clock, board.screen, config}, kHeaderDos, {"Files", 1, 1, tallies});
  const std::vector<std::string> lines = test_support::SplitLines(board.dir.Read(kHeaderHost));
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[5], C(1) + kBar + Blanks(18) + C(4) + "Last Updated on: 12-31-2023 at 00:00:01" +
                          Blanks(20) + C(1) + kBar);
}

// The fixture creates DIR1/TRELK but not NODIR; the error has to reach the caller as a Failure.
TEST_F(HeaderFileTest, UncreatableFileFails) {
  EXPECT_THROW(WriteHeaderFile({board.fs, board.clock, board.screen, config},
                               "C:\\NODIR\\TRELK\\X.HDR", {"Files", 1, 1, tallies}),
               Failure);
}

}  // namespace
}  // namespace trelk
