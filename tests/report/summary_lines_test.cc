/*
 * Checks the text of the two kinds of summary line, a directory's own and a conference's totals,
 * and which of the two output files receives them. Expected lines are built field by field with
 * their codes, so a change of width, order or code makes a comparison fail. The fixture gives each
 * test its own board, configuration and tallies; Run hands a writing function two open writers,
 * closes them and reads both files back as lines. Tests after the first two take
 * DirectorySummaryLine's result as the expected text and so lean on those two for its layout.
 */
#include "report/summary_lines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fsys/text_writer.h"
#include "support/report_fixture.h"

namespace trelk {
namespace {

using test_support::Blanks;
using test_support::C;
using test_support::Escaped;

// The width matters: 4 for the number, 2 for ") ", these 34 and 6 blanks make 46, which puts the
// count in columns 47 to 51.
const std::string kDescription = "Games and Puzzles" + Blanks(17);  // 34 characters

// The totals line of a conference with 40 online files and 6 kilobytes.
std::string TotalsLine() {
  // Without the codes, the label's 23 characters and 13 + 10 blanks make 46; the 5-wide count, 9
  // blanks and 13-wide figure end at 73, and " K" makes 75.
  return C(18) + "  Total Files and Bytes" + Blanks(13) + C(19) + Blanks(10) + "   40" + Blanks(9) +
         Blanks(12) + "6" + " " + "K";
}
// The same label with no figures: from conference 2 on, the directory list gives it a line of its
// own.
std::string LabelLine() { return C(18) + "  Total Files and Bytes" + Blanks(13); }
std::string ThisConferenceLine() {
  // Label and blanks take 35 columns here against 36 in TotalsLine, so the figures stand one
  // column further left.
  return C(18) + "  For this conference only:" + Blanks(8) + C(19) + Blanks(10) + "   40" +
         Blanks(9) + Blanks(12) + "6" + " " + "K";
}

class SummaryTest : public ::testing::Test {
 protected:
  SummaryTest() {
    // Units differ between the two: tallies.online holds bytes, shown as 5,000, while running
    // holds kilobytes, shown before a K.
    tallies.online = {12, 5000};
    tallies.deleted = {99, 99999};  // never shown
    tallies.off_line = {88, 88888};
    running = {40, 6};
  }

  // Opens DIRLIST.TXT and BULLETIN.TXT, runs write, and returns their lines.
  template <typename F>
  void Run(F write, std::vector<std::string>* dir_list, std::vector<std::string>* bulletin) {
    {
      // Both files are created whatever the configuration says, so a stream that gets nothing
      // reads back as no lines. kCreate also starts the file afresh, which lets one test call Run
      // repeatedly on the same board.
      TextWriter dir_out(board.fs, "C:\\DIRLIST.TXT", TextWriter::Mode::kCreate);
      TextWriter bulletin_out(board.fs, "C:\\BULLETIN.TXT", TextWriter::Mode::kCreate);
      write(&dir_out, &bulletin_out);
      dir_out.Close();
      bulletin_out.Close();
    }
    *dir_list = test_support::SplitLines(board.dir.Read("DIRLIST.TXT"));
    *bulletin = test_support::SplitLines(board.dir.Read("BULLETIN.TXT"));
  }

  test_support::TestBoard board;
  Configuration config = test_support::TestConfig();
  Tallies tallies;
  TallyEntry running;
};

TEST_F(SummaryTest, DirectoryLine) {
  const std::string expected = C(18) + "   7" + ") " + kDescription + C(19) + Blanks(6) + "   12" +
                               Blanks(9) + Blanks(8) + "5,000" + " ";
  const std::string line = DirectorySummaryLine(config, 7, kDescription, tallies);
  EXPECT_EQ(Escaped(line), Escaped(expected));
  const std::string plain = test_support::StripCodes(line);
  EXPECT_EQ(plain.size(), 74u);
  EXPECT_EQ(plain.substr(46, 5), "   12");           // columns 47 to 51
  EXPECT_EQ(plain.substr(60, 13), "        5,000");  // columns 61 to 73

  // No online files.
  tallies.online = {};
  // 1000 just fills the four columns of the directory number, and a directory with nothing online
  // shows 0 in both fields instead of blanks.
  EXPECT_EQ(Escaped(DirectorySummaryLine(config, 1000, kDescription, tallies)),
            Escaped(C(18) + "1000" + ") " + kDescription + C(19) + Blanks(6) + "    0" + Blanks(9) +
                    Blanks(12) + "0" + " "));
}

TEST_F(SummaryTest, OverflowShiftsTheLine) {
  // A number too wide for its field is printed in full after a % and pushes the rest of the line
  // right: 10000 takes 6 places instead of 4, 123456 takes 7 instead of 5. 1,234,567,890,123 has
  // 17 characters for 13 columns, four too many, and so still keeps all its digits.
  tallies.online = {123456, 1234567890123};
  const std::string line = DirectorySummaryLine(config, 10000, kDescription, tallies);
  EXPECT_EQ(Escaped(line), Escaped(C(18) + "%10000" + ") " + kDescription + C(19) + Blanks(6) +
                                   "%123456" + Blanks(9) + "%1,234,567,890,123" + " "));

  // Too wide by 5 or more positions: the exponent form, 12 digits.
  running = {40, 123456789012345};
  std::vector<std::string> dir_list, bulletin;
  Run([&](TextWriter* d, TextWriter* b) { WriteConferenceTotals(d, b, config, 1, running); },
      &dir_list, &bulletin);
  // With commas 123456789012345 needs 19 characters for 13 columns, six too many. The first 12
  // digits stay and the last three, 345, are lost: 123456789012E+03 stands for 123456789012000.
  const std::string totals = C(18) + "  Total Files and Bytes" + Blanks(13) + C(19) + Blanks(10) +
                             "   40" + Blanks(9) + "% 123456789012E+03" + " " + "K";
  ASSERT_EQ(bulletin.size(), 2u);
  EXPECT_EQ(Escaped(bulletin[1]), Escaped(totals));
}

TEST_F(SummaryTest, DirectorySummaryGoesToTheStreamsSwitchedOn) {
  const std::string line = DirectorySummaryLine(config, 7, kDescription, tallies);
  // Of the values tried, just Y switches a stream on; a blank and a zero byte count as off, as N
  // does.
  const struct {
    char dir_list, bulletin;
    bool in_dir_list, in_bulletin;
  } cases[] = {
      {'Y', 'Y', true, true},   {'N', 'Y', false, true},   {'Y', 'N', true, false},
      {'N', 'N', false, false}, {' ', '\0', false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.dir_list) + "/" + std::string(1, c.bulletin));
    config.make_dir_list = c.dir_list;
    config.make_bulletin = c.bulletin;
    std::vector<std::string> dir_list, bulletin;
    Run([&](TextWriter* d,
            TextWriter* b) { WriteDirectorySummary(d, b, config, 7, kDescription, tallies); },
        &dir_list, &bulletin);
    EXPECT_EQ(dir_list,
              c.in_dir_list ? std::vector<std::string>{line} : std::vector<std::string>{});
    EXPECT_EQ(bulletin,
              c.in_bulletin ? std::vector<std::string>{line} : std::vector<std::string>{});
  }
}

TEST_F(SummaryTest, TotalsOfTheFirstAndOfLaterConferences) {
  // Conference 1 gets the same totals line in both files. Later ones split it in the directory
  // list, label first and figures under it, while the Bulletin's text stays the same for every
  // conference tried.
  const struct {
    int conference;
    std::vector<std::string> dir_list;
  } cases[] = {
      {1, {"", TotalsLine()}},
      {2, {"", LabelLine(), ThisConferenceLine()}},
      {17, {"", LabelLine(), ThisConferenceLine()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.conference);
    std::vector<std::string> dir_list, bulletin;
    Run([&](TextWriter* d,
            TextWriter* b) { WriteConferenceTotals(d, b, config, c.conference, running); },
        &dir_list, &bulletin);
    ASSERT_EQ(dir_list.size(), c.dir_list.size());
    for (std::size_t i = 0; i < dir_list.size(); ++i) {
      EXPECT_EQ(Escaped(dir_list[i]), Escaped(c.dir_list[i])) << i;
    }
    ASSERT_EQ(bulletin.size(), 2u);
    EXPECT_EQ(bulletin[0], "");
    EXPECT_EQ(Escaped(bulletin[1]), Escaped(TotalsLine()));
  }
  // Widths and columns without the codes.
  const std::string totals = test_support::StripCodes(TotalsLine());
  const std::string label = test_support::StripCodes(ThisConferenceLine());
  EXPECT_EQ(totals.size(), 75u);
  EXPECT_EQ(label.size(), 74u);
  EXPECT_EQ(totals.substr(46, 5), "   40");  // columns 47 to 51
  EXPECT_EQ(label.substr(45, 5), "   40");   // columns 46 to 50
  EXPECT_EQ(totals.substr(60, 13), Blanks(12) + "6");
  EXPECT_EQ(label.substr(59, 13), Blanks(12) + "6");
}

TEST_F(SummaryTest, TotalsGoOnlyToTheStreamsSwitchedOn) {
  std::vector<std::string> dir_list, bulletin;
  // The Bulletin's flag is left as TestConfig sets it, so this half relies on that default being
  // on.
  config.make_dir_list = 'N';
  Run([&](TextWriter* d, TextWriter* b) { WriteConferenceTotals(d, b, config, 2, running); },
      &dir_list, &bulletin);
  EXPECT_TRUE(dir_list.empty());
  EXPECT_EQ(bulletin, (std::vector<std::string>{"", TotalsLine()}));

  config.make_dir_list = 'Y';
  config.make_bulletin = 'N';
  Run([&](TextWriter* d, TextWriter* b) { WriteConferenceTotals(d, b, config, 1, running); },
      &dir_list, &bulletin);
  EXPECT_EQ(dir_list, (std::vector<std::string>{"", TotalsLine()}));
  EXPECT_TRUE(bulletin.empty());
}

TEST_F(SummaryTest, StreamsSwitchedOffMayBeNull) {
  config.make_dir_list = 'N';
  config.make_bulletin = 'N';
  EXPECT_NO_THROW(WriteDirectorySummary(nullptr, nullptr, config, 7, kDescription, tallies));
  // The directory list has different lines for conference 1 and for later ones, so both ways are
  // tried with null writers.
  EXPECT_NO_THROW(WriteConferenceTotals(nullptr, nullptr, config, 1, running));
  EXPECT_NO_THROW(WriteConferenceTotals(nullptr, nullptr, config, 2, running));

  // Only the Bulletin on: the directory list stream is not needed.
  config.make_bulletin = 'Y';
  {
    TextWriter bulletin_out(board.fs, "C:\\BULLETIN.TXT", TextWriter::Mode::kCreate);
    // The null is allowed because make_dir_list is still N from above; the flag has to be looked
    // at before the pointer is used.
    WriteDirectorySummary(nullptr, &bulletin_out, config, 7, kDescription, tallies);
    WriteConferenceTotals(nullptr, &bulletin_out, config, 2, running);
    bulletin_out.Close();
  }
  EXPECT_EQ(test_support::SplitLines(board.dir.Read("BULLETIN.TXT")),
            (std::vector<std::string>{DirectorySummaryLine(config, 7, kDescription, tallies), "",
                                      TotalsLine()}));
}

}  // namespace
}  // namespace trelk
