#include "report/listing_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/text_rules.h"
#include "support/directory_board.h"

namespace trelk {
namespace {

using test_support::FileLine;

TEST(LineColumns, CutsAtTheLineEnd) {
  EXPECT_EQ(LineColumns("ABCDEFGH", 3, 4), "CDEF");
  EXPECT_EQ(LineColumns("ABCDEFGH", 6, 7), "FGH");  // runs past the end
  EXPECT_EQ(LineColumns("ABCDEFGH", 9, 7), "");     // starts past the end
  EXPECT_EQ(LineColumns("", 1, 7), "");
}

TEST(FieldValue, ReadsTheBoardsNumbers) {
  struct Case {
    const char* field;
    double value;
  };
  const Case cases[] = {
      {"  512", 512},      {"01-15-91", 1},                   // stops at the hyphen
      {"12-31-90", 12},    {"00-01-91", 0}, {"1 234", 1234},  // blanks between digits are skipped
      {"1,234", 1},                                           // stops at the comma
      {"\t1\r\n2 3", 123},                                    // so are tabs, CR and LF
      {"DELETED", 0},      {"", 0},         {"   ", 0},       {"-12", -12},
      {"+ 7", 7},          {"1.2.3", 1.2},  // one point only
      {".5", 0.5},         {"1.5E3", 1500}, {"1.5e+3", 1500}, {"25E-1", 2.5},
      {"1.5D3", 1500},                 // a D exponent reads like E
      {"2d-1", 0.2},       {"3E", 3},  // an exponent without digits is not one
      {"3E+", 3},          {"E5", 0},  // no digits before it: no number
      {"&H1F", 31},        {"&h ff", 255},  {"&O17", 15},     {"&o8", 0},  // 8 is no octal digit
      {"&17", 15},         {"&Z", 0},       {"&", 0},         {"12345678", 12345678},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(FieldValue(c.field), c.value) << '"' << c.field << '"';
  }
}

TEST(FieldValue, HugeExponentIsNoWholeNumber) {
  EXPECT_TRUE(std::isinf(FieldValue("1E999")));
  EXPECT_EQ(FieldValue("1E-999"), 0.0);
}

TEST(FileLineStatus, ClassifiesTallyLines) {
  struct Case {
    std::string line;
    FileStatus status;
  };
  const Case cases[] = {
      {FileLine("GAME.ZIP", "1024", "01-15-91", "A game"), FileStatus::kOnline},
      {FileLine("GAME.ZIP", "1024", "07-04-91"),
       FileStatus::kOnline},  // month first reads as the month
      {FileLine("GAME.ZIP", "1024", "00-04-91"), FileStatus::kNotAFile},  // reads below 1
      {FileLine("GAME.ZIP", "1024", ""), FileStatus::kNotAFile},          // no date
      {FileLine("GAME.ZIP", "1024", "DELETED", "gone"), FileStatus::kDeleted},
      {FileLine("GAME.ZIP", "1024", "DELETEDX"),
       FileStatus::kDeleted},  // column 31 does not matter
      {FileLine("GAME.ZIP", "1024", "deleted"), FileStatus::kNotAFile},
      {FileLine("GAME.ZIP", "1024", "OFF-LINE", "on tape"), FileStatus::kOffLine},
      {FileLine("GAME.ZIP", "1024", "off-line"), FileStatus::kNotAFile},
      {FileLine("0GAME.ZIP", "1", "01-01-91"), FileStatus::kOnline},    // code 48
      {FileLine("/GAME.ZIP", "1", "01-01-91"), FileStatus::kNotAFile},  // code 47
      {FileLine("yGAME.ZIP", "1", "01-01-91"), FileStatus::kOnline},    // code 121
      {FileLine("zGAME.ZIP", "1", "01-01-91"), FileStatus::kNotAFile},  // code 122
      {FileLine("{GAME.ZIP", "1", "01-01-91"), FileStatus::kNotAFile},
      {FileLine("`GAME.ZIP", "1", "01-01-91"), FileStatus::kOnline},
      {FileLine(" GAME.ZIP", "1", "01-01-91"), FileStatus::kNotAFile},
      {FileLine("%GAME.ZIP", "1", "01-01-91"), FileStatus::kNotAFile},
      {FileLine("-GAME.ZIP", "1", "01-01-91"), FileStatus::kNotAFile},
      {FileLine("*GAME.ZIP", "1", "01-01-91"), FileStatus::kNotAFile},
      {FileLine("\xCDGAME.ZIP", "1", "01-01-91"), FileStatus::kNotAFile},  // box drawing
      {"A", FileStatus::kNotAFile},
      {"", FileStatus::kNotAFile},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileLineStatus(c.line), c.status) << '"' << test_support::Escaped(c.line) << '"';
  }
}

// The tally's count of a line is the status FileLineStatus gives it and the
// size FieldValue reads, added and rounded ties to even, whatever shortcut
// it takes for the common lines: the lines at the edges of the common form,
// added to sums small and close to the doubles' last exact whole numbers.
TEST(CountFileLine, CountsAsTheFullReading) {
  const std::string date = "01-15-91";
  const std::vector<std::string> lines = {
      FileLine("GAME.ZIP", "1024", date, "A game"),
      FileLine("GAME.ZIP", "", date),        // no size
      FileLine("GAME.ZIP", "1 024", date),   // a blank within
      FileLine("GAME.ZIP", "1\t024", date),  // a tab within
      FileLine("GAME.ZIP", "-24", date),     // a sign
      FileLine("GAME.ZIP", "2.5", date),     // a fraction, rounded in the sum
      FileLine("GAME.ZIP", "3.5", date),
      FileLine("GAME.ZIP", "1E3", date),       // an exponent
      FileLine("GAME.ZIP", "&H1F", date),      // base 16
      FileLine("GAME.ZIP", "9999999", date),   // seven digits
      "BIG.ZIP      12345678  01-01-91  big",  // eight: the size pushes the date
      FileLine("GAME.ZIP", "1", " 1-15-91"),   // a blank month tens
      FileLine("GAME.ZIP", "1", "1 -15-91"),   // a blank after the month
      FileLine("GAME.ZIP", "1", "00-15-91"),   // month 0
      FileLine("GAME.ZIP", "1", "+1-15-91"),
      FileLine("GAME.ZIP", "1", "\t1-15-91"),
      FileLine("GAME.ZIP", "1", "1.-15-91"),
      FileLine("GAME.ZIP", "1", "12345678"),  // no dashes
      FileLine("GAME.ZIP", "1", "DELETED", "gone"),
      FileLine("GAME.ZIP", "1", "OFF-LINE", "on tape"),
      FileLine("GAME.ZIP", "1", "DELETE"),
      FileLine("GAME.ZIP", "5", "01-15-9"),  // 30 characters
      FileLine("GAME.ZIP", "5", date),       // 31
      FileLine("zGAME.ZIP", "5", date),
      FileLine("0GAME.ZIP", "5", date),
      FileLine("\xCDGAME.ZIP", "5", date),
      "",
  };
  constexpr std::int64_t kTwo52 = std::int64_t{1} << 52;
  for (const std::int64_t start :
       {std::int64_t{0}, std::int64_t{-5}, kTwo52 - 3, kTwo52, std::int64_t{1} << 53}) {
    for (const std::string& line : lines) {
      Tallies counted;
      counted.deleted.byte_sum = counted.off_line.byte_sum = counted.online.byte_sum = start;
      Tallies expected = counted;
      const FileStatus status = FileLineStatus(line);
      if (status != FileStatus::kNotAFile) {
        TallyEntry& entry = expected.For(status);
        entry.file_count += 1;
        entry.byte_sum = RoundHalfEven64(static_cast<double>(entry.byte_sum) +
                                         FieldValue(LineColumns(line, 15, 7)));
      }
      EXPECT_EQ(CountFileLine(line, counted), status != FileStatus::kNotAFile);
      const auto same = [](const TallyEntry& a, const TallyEntry& b) {
        return a.file_count == b.file_count && a.byte_sum == b.byte_sum;
      };
      EXPECT_TRUE(same(counted.online, expected.online) &&
                  same(counted.deleted, expected.deleted) &&
                  same(counted.off_line, expected.off_line))
          << start << " \"" << test_support::Escaped(line) << '"' << counted.online.byte_sum << " "
          << expected.online.byte_sum;
    }
  }
}

TEST(IsFirstFileLine, DiffersFromTheTallyTest) {
  struct Case {
    std::string line;
    bool first;
  };
  const Case cases[] = {
      {FileLine("GAME.ZIP", "1024", "01-15-91"), true},
      {FileLine("GAME.ZIP", "1024", "DELETED"), true},
      {FileLine("GAME.ZIP", "1024", "OFF-LINE"), true},
      {FileLine("GAME.ZIP", "1024", "00-15-91"), false},
      {FileLine("GAME.ZIP", "1024", "deleted"), false},
      {FileLine("-GAME.ZIP", "1", "01-01-91"), true},  // not counted by the tally
      {FileLine("#GAME.ZIP", "1", "01-01-91"), true},
      {FileLine("\"GAME.ZIP", "1", "01-01-91"), true},  // code 34
      {FileLine("!GAME.ZIP", "1", "01-01-91"), false},  // code 33
      {FileLine("%GAME.ZIP", "1", "01-01-91"), false},
      {FileLine(" GAME.ZIP", "1", "01-01-91"), false},
      {FileLine("yGAME.ZIP", "1", "01-01-91"), true},
      {FileLine("zGAME.ZIP", "1", "01-01-91"), false},
      {FileLine("@X0FGAME.ZIP", "1", "01-01-91"), false},  // a colour code
      {FileLine("@x0FGAME.ZIP", "1", "01-01-91"), true},
      {FileLine("@GAME.ZIP", "1", "01-01-91"), true},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsFirstFileLine(c.line), c.first) << '"' << test_support::Escaped(c.line) << '"';
  }
}

// The date field read as MM-DD-YY; the year of two digits by the century
// rule. Everything else in columns 24 to 31 is no date.
TEST(ListingDate, ReadsMonthDayYear) {
  struct Case {
    const char* field;     // columns 24 to 31 (and beyond)
    int year, month, day;  // year 0: no date
  };
  const Case cases[] = {
      {"12-18-26", 2026, 12, 18},
      {"01-01-80", 1980, 1, 1},
      {"12-31-79", 2079, 12, 31},
      {"06-15-99", 1999, 6, 15},
      {"03-01-00", 2000, 3, 1},
      {" 7-04-91", 1991, 7, 4},
      {"02-29-96", 1996, 2, 29},
      {"02-29-00", 2000, 2, 29},
      {"12-18-26  desc", 2026, 12, 18},
      {"02-29-95", 0, 0, 0},
      {"02-30-96", 0, 0, 0},
      {"13-01-95", 0, 0, 0},
      {"00-12-95", 0, 0, 0},
      {"01-00-95", 0, 0, 0},
      {"7-04-91 ", 0, 0, 0},
      {"07- 4-91", 0, 0, 0},
      {"07-04- 1", 0, 0, 0},
      {"07/04/91", 0, 0, 0},
      {"DELETED ", 0, 0, 0},
      {"OFF-LINE", 0, 0, 0},
      {"07-04-9", 0, 0, 0},
      {"", 0, 0, 0},
      {" 12-18-2", 0, 0, 0},
      {"2-18-26 ", 0, 0, 0},
      {"  -  -  ", 0, 0, 0},
      {"1X-18-26", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const std::string line = std::string(23, 'A') + c.field;
    const std::optional<CalendarDate> date = ListingDate(line);
    if (c.year == 0) {
      EXPECT_FALSE(date.has_value()) << "'" << c.field << "'";
      continue;
    }
    ASSERT_TRUE(date.has_value()) << "'" << c.field << "'";
    EXPECT_EQ(date->year, c.year) << c.field;
    EXPECT_EQ(date->month, c.month) << c.field;
    EXPECT_EQ(date->day, c.day) << c.field;
  }
  EXPECT_FALSE(ListingDate("SHORT.ZIP  12  12-18").has_value());
}

}  // namespace
}  // namespace trelk
