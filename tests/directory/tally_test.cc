/*
 * Checks how TallyListing turns a directory listing into file counts and byte sums, kept apart for
 * online, deleted and off-line files. Each test writes listing bytes to DIR1 through the fixture,
 * runs a scan, then looks at the tallies or at the marks left on the status screen. The cases
 * settle which lines count, how a size is read and rounded, and when a scan fails instead of
 * counting nothing.
 */
#include "directory/tally.h"

#include <gtest/gtest.h>

#include <string>

#include "fsys/failure.h"
#include "support/directory_board.h"

namespace trelk {
namespace {

using test_support::FileLine;
using Mark = StatusScreen::Mark;

constexpr unsigned char kMark = 254;

class TallyListingTest : public test_support::BoardTest {
 protected:
  // The scan adds to whatever tallies_ holds, so a test that wants starting totals sets them
  // before this call. The name is passed with trailing spaces and still has to reach DIR1.
  void Tally(std::string_view bytes) {
    dir_.Write("DIR1", bytes);
    TallyListing(fs_, screen_, "DIR1      ", tallies_);
  }
  unsigned char MarkAt(int row) const { return screen_.model().At(row, 27).ch; }

  Tallies tallies_;
};

TEST_F(TallyListingTest, CountsFileLinesByStatus) {
  // An 8-digit size in columns 14 to 21: only columns 15 to 21 are read.
  std::string eight_digits = "BIG.ZIP      12345678  01-01-91  big";
  // Six lines count as online: A, B, C, D, BIG and L. A comma ends the number, while a space
  // inside it is skipped. Lower-case "deleted" is neither the status nor a date, so H counts
  // nowhere; nor do names starting with z or {, even with a good date.
  const std::string listing =
      "   Files of the month\r\n" +  // heading
      FileLine("A.ZIP", "100", "01-15-91", "online") + "\r\n" +
      FileLine("B.ZIP", "1,234", "02-01-91") + "\r\n" +  // adds 1
      FileLine("C.ZIP", "1 234", "03-01-91") + "\r\n" +  // adds 1234
      FileLine("D.ZIP", "", "04-01-91") + "\r\n" +       // counted, adds 0
      eight_digits + "\r\n" +                            // adds 2345678
      FileLine("E.ZIP", "50", "00-01-91") + "\r\n" +     // date reads 0
      FileLine("zF.ZIP", "60", "01-01-91") + "\r\n" + FileLine("{G.ZIP", "70", "01-01-91") +
      "\r\n" + FileLine("H.ZIP", "80", "deleted") + "\r\n" +
      FileLine("I.ZIP", "90", "DELETED", "removed") + "\r\n" + FileLine("J.ZIP", "7", "DELETED") +
      "\r\n" + FileLine("K.ZIP", "300", "OFF-LINE", "on tape") + "\r\n" +
      "X\r\n" +                                                // one character
      "\r\n" + FileLine("L.ZIP", "5", "05-01-91") +            // no line end
      "\x1A" + FileLine("M.ZIP", "999", "01-01-91") + "\r\n";  // after Ctrl-Z
  tallies_.online = {2, 1000};                                 // counts add to what is there
  Tally(listing);

  EXPECT_EQ(tallies_.online.file_count, 2 + 6);
  EXPECT_EQ(tallies_.online.byte_sum, 1000 + 100 + 1 + 1234 + 0 + 2345678 + 5);
  EXPECT_EQ(tallies_.deleted.file_count, 2);
  EXPECT_EQ(tallies_.deleted.byte_sum, 97);
  EXPECT_EQ(tallies_.off_line.file_count, 1);
  EXPECT_EQ(tallies_.off_line.byte_sum, 300);
}

// Only CR LF ends a line here, so B and C lie past the columns read for A, and their 200 and 300
// bytes are not added.
TEST_F(TallyListingTest, LfOnlyListingIsOneLine) {
  Tally(FileLine("A.ZIP", "100", "01-15-91") + "\n" + FileLine("B.ZIP", "200", "01-15-91") + "\n" +
        FileLine("C.ZIP", "300", "01-15-91") + "\n");
  EXPECT_EQ(tallies_.online.file_count, 1);
  EXPECT_EQ(tallies_.online.byte_sum, 100);
}

TEST_F(TallyListingTest, EachSumIsRoundedHalfToEven) {
  // 0 + 1.5 = 1.5 -> 2; 2 + 1.5 = 3.5 -> 4; 4 + 0.5 = 4.5 -> 4.
  Tally(FileLine("A.ZIP", "1.5", "01-15-91") + "\r\n" + FileLine("B.ZIP", "1.5", "01-15-91") +
        "\r\n" + FileLine("C.ZIP", "0.5", "01-15-91") + "\r\n");
  EXPECT_EQ(tallies_.online.byte_sum, 4);
}

// 300 times 9,999,999 is 2,999,999,700, above the signed 32-bit limit of 2,147,483,647.
TEST_F(TallyListingTest, SumsPastThe32BitRange) {
  std::string listing;
  for (int i = 0; i < 300; ++i) listing += FileLine("A.ZIP", "9999999", "01-15-91") + "\r\n";
  Tally(listing);
  EXPECT_EQ(tallies_.online.file_count, 300);
  EXPECT_EQ(tallies_.online.byte_sum, std::int64_t{2999999700});
}

TEST_F(TallyListingTest, MarksTheScanningRow) {
  screen_.MarkStep(Mark::kMark, Mark::kMark, Mark::kMark);
  Tally(FileLine("A.ZIP", "1", "01-15-91") + "\r\n");
  EXPECT_EQ(MarkAt(18), ' ');
  EXPECT_EQ(MarkAt(19), ' ');  // cleared when the scan started
  EXPECT_EQ(MarkAt(20), ' ');
}

// A file of zero bytes is no failure, unlike one whose first byte is Ctrl-Z: the totals stay, row
// 18 is cleared, and rows 19 and 20 keep their marks.
TEST_F(TallyListingTest, EmptyListingOnlyClearsTheMark) {
  screen_.MarkStep(Mark::kMark, Mark::kMark, Mark::kMark);
  tallies_.deleted = {3, 30};
  Tally("");
  EXPECT_EQ(tallies_.deleted.file_count, 3);
  EXPECT_EQ(tallies_.deleted.byte_sum, 30);
  EXPECT_EQ(tallies_.online.file_count, 0);
  EXPECT_EQ(MarkAt(18), ' ');
  EXPECT_EQ(MarkAt(19), kMark);
  EXPECT_EQ(MarkAt(20), kMark);
}

TEST_F(TallyListingTest, FailsOnNoLineOrNoFile) {
  try {
    Tally("\x1A" + FileLine("A.ZIP", "1", "01-15-91"));
    FAIL() << "a listing that begins with Ctrl-Z holds no line";
  } catch (const Failure& f) {
    EXPECT_EQ(f.code(), kInputPastEnd);
  }
  try {
    TallyListing(fs_, screen_, "MISSING", tallies_);
    FAIL() << "a missing listing cannot be counted";
  } catch (const Failure& f) {
    EXPECT_EQ(f.code(), kFileNotFound);
  }
}

}  // namespace
}  // namespace trelk
