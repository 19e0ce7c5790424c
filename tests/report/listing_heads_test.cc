/*
 * Checks the banner that opens a page of a file listing, and the heads and conference lines of its
 * indexes, against lines built from character codes and counted blanks. Written runs a writer on a
 * new file of the test board and returns the lines. The banner also takes the tallies to show and
 * a page line counter that it changes, so the tests set both before the call and check the counter
 * after it.
 */
#include "report/listing_heads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/version.h"
#include "fsys/text_writer.h"
#include "support/report_fixture.h"

namespace trelk {
namespace {

using test_support::Blanks;
using test_support::Escaped;
using test_support::Rep;

constexpr char kBar = '\xBA';

// One count of the totals rows: right-aligned in 13 columns, then 8 blanks, so digits must not
// exceed 13 characters. "5,000" gets 8 blanks before it. A row is 1 + 13 for its label + 3 * 21 +
// 1 + 1 = 79 columns, and the counts end under the last letters of ONLINE, OFF-LINE and DELETED.
std::string Field(std::string_view digits) {
  return Blanks(13 - static_cast<int>(digits.size())) + std::string(digits) + Blanks(8);
}

class ListingHeadsTest : public ::testing::Test {
 protected:
  // Runs write on a fresh ListingOut and returns the file's lines.
  template <typename F>
  std::vector<std::string> Written(F write) {
    {
      TextWriter out(board.fs, "C:\\ALLFILES", TextWriter::Mode::kCreate);
      write(out);
      out.Close();
    }
    return test_support::SplitLines(board.dir.Read("ALLFILES"));
  }

  test_support::TestBoard board;
  Tallies tallies;
  // Starts away from 10, the value expected after a banner, so a banner that left the counter
  // alone would be noticed.
  float page_line_count = 57;
};

TEST_F(ListingHeadsTest, BannerIsTenLinesAfterAFormFeed) {
  tallies.online = {25, 5000};
  tallies.deleted = {2, 1234567};
  tallies.off_line = {4, 1023};
  const std::vector<std::string> lines = Written([&](TextWriter& out) {
    WriteListingBanner(out, "Utility Files", tallies, kVersionText, page_line_count);
  });
  // The version is spelled out in the column heading below while the call passes kVersionText, so
  // the two must change together.
  const std::vector<std::string> expected = {
      "\x0C",
      Rep(1, 201) + Rep(77, 205) + Rep(1, 187),
      kBar + Rep(32, 196) + "Utility Files" + Rep(32, 196) + kBar,
      Rep(1, 199) + Rep(77, 196) + Rep(1, 182),
      kBar + Blanks(20) + "ONLINE" + Blanks(13) + "OFF-LINE" + Blanks(14) + "DELETED" + Blanks(9) +
          kBar,
      kBar + std::string(" Total Files:") + Field("25") + Field("4") + Field("2") + " " + kBar,
      kBar + std::string(" Total Bytes:") + Field("5,000") + Field("1,023") + Field("1,234,567") +
          " " + kBar,
      Rep(1, 204) + Rep(11, 205) + Rep(1, 203) + Rep(8, 205) + Rep(1, 203) + Rep(9, 205) +
          Rep(1, 203) + Rep(46, 205) + Rep(1, 185),
      kBar + std::string("    FILE   ") + kBar + " LENGTH " + kBar + "  DATE   " + kBar +
          "   DESCRIPTION" + Blanks(17) + " TRELK v:3.55 " + " " + kBar,
      Rep(1, 200) + Rep(11, 205) + Rep(1, 202) + Rep(8, 205) + Rep(1, 202) + Rep(9, 205) +
          Rep(1, 202) + Rep(46, 205) + Rep(1, 188),
  };
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(Escaped(lines[i]), Escaped(expected[i])) << "line " << i + 1;
  }
  // No colour codes here: the raw lines are the box.
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 79u) << i + 1;
  // Columns count from 1. The sides and dividers follow from the widths 11, 8, 9 and 46: 1 + 11 +
  // 1 = 13, then 22, 32 and 79.
  for (std::size_t column : {1u, 13u, 22u, 32u, 79u}) EXPECT_EQ(lines[8][column - 1], kBar);
  // The counter is set, not added to: 57 before the call becomes 10, which counts the form feed's
  // line and the nine lines of the box.
  EXPECT_EQ(page_line_count, 10.0f);
}

// Of the 77 inner columns, the left side gets 38 less half the length, rounded down, and the right
// side the rest: 13 characters leave 32 and 32, 12 leave 32 and 33.
TEST_F(ListingHeadsTest, BannerCentresTheDescriptionAndShowsZeroCounts) {
  const struct {
    std::string description;
    int left, right;
  } cases[] = {
      {"Utility Files", 32, 32},
      {"Twelve chars", 32, 33},
      {"", 38, 39},
      {"  written as given  ", 28, 29},  // blanks are kept: 20 characters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    // Reset in each round, since the banner before it left 10 here and the check at the end would
    // then prove nothing.
    page_line_count = 0;
    const std::vector<std::string> lines = Written([&](TextWriter& out) {
      WriteListingBanner(out, c.description, tallies, kVersionText, page_line_count);
    });
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(Escaped(lines[2]),
              Escaped(kBar + Rep(c.left, 196) + c.description + Rep(c.right, 196) + kBar));
    EXPECT_EQ(lines[5], kBar + std::string(" Total Files:") + Field("0") + Field("0") + Field("0") +
                            " " + kBar);
    EXPECT_EQ(lines[6], kBar + std::string(" Total Bytes:") + Field("0") + Field("0") + Field("0") +
                            " " + kBar);
    EXPECT_EQ(page_line_count, 10.0f);
  }
}

TEST_F(ListingHeadsTest, IndexHeads) {
  const std::vector<std::string> master =
      Written([](TextWriter& out) { WriteMasterIndexHead(out); });
  ASSERT_EQ(master.size(), 2u);
  EXPECT_EQ(master[0], "     Directory" + Blanks(45) + "Page");
  EXPECT_EQ(master[0].size(), 63u);
  EXPECT_EQ(master[0].find("Page"), 59u);  // columns 60 to 63
  EXPECT_EQ(master[1], "");

  const std::vector<std::string> conference =
      Written([](TextWriter& out) { WriteConferenceIndexHead(out); });
  ASSERT_EQ(conference.size(), 2u);
  EXPECT_EQ(conference[0], "      Directory" + Blanks(45) + "Page");
  // One column wider than the master head's 63, because "Directory" starts after six blanks
  // instead of five.
  EXPECT_EQ(conference[0].size(), 64u);
  EXPECT_EQ(conference[1], "");
}

// Only trailing blanks are dropped from the field; leading and inner ones stay. Six asterisks
// stand before the name and five after it.
TEST_F(ListingHeadsTest, IndexConferenceLine) {
  const struct {
    const char* field;
    const char* line;
  } cases[] = {
      {"Games        ", "      ******Games Conference *****"},
      {"Thirteen Char", "      ******Thirteen Char Conference *****"},
      {"  Two Lead   ", "      ******  Two Lead Conference *****"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> lines =
        Written([&](TextWriter& out) { WriteIndexConferenceLine(out, c.field); });
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], " ");
    EXPECT_EQ(lines[1], c.line);
    EXPECT_EQ(lines[2], "");
  }
}

}  // namespace
}  // namespace trelk
