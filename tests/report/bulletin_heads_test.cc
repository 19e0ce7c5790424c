/*
 * Checks the heads of the bulletin and the directory list against lines built here from character
 * codes, colour codes and counted blanks. The tests hand Written a lambda that calls the function
 * under test; its output goes to a file on the test board's drive and comes back split into lines.
 * The directory list head also looks for DIRHEAD through the same board.fs, so what a test puts in
 * board.dir first decides whether an include line leads the output.
 */
#include "report/bulletin_heads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fsys/text_writer.h"
#include "support/report_fixture.h"

namespace trelk {
namespace {

using test_support::Blanks;
using test_support::C;
using test_support::Escaped;
using test_support::Rep;

// The box's side, code 186. A char joins a std::string, but kBar plus a bare literal would be
// pointer arithmetic, so one operand must already be a std::string, here C(13).
constexpr char kBar = '\xBA';

// 79 columns on screen: a corner, 77 of code 205 and a corner. Text lines must fill the same 77
// inner columns, not counting their colour codes.
std::string Top() { return C(13) + Rep(1, 201) + Rep(77, 205) + Rep(1, 187); }
std::string Rule() { return C(13) + Rep(1, 199) + Rep(77, 196) + Rep(1, 182); }
std::string Bottom() { return C(13) + Rep(1, 200) + Rep(77, 205) + Rep(1, 188); }
std::string Updated() {
  return C(13) + kBar + Blanks(18) + C(16) + std::string(test_support::kUpdated) + Blanks(20) +
         C(13) + kBar;
}

class BulletinHeadsTest : public ::testing::Test {
 protected:
  // Returns the lines that write puts in C:\OUT.TXT, which is OUT.TXT in board.dir. A test may
  // call it again: kCreate starts the file over, so no earlier head is left in it.
  template <typename F>
  std::vector<std::string> Written(F write) {
    {
      TextWriter out(board.fs, "C:\\OUT.TXT", TextWriter::Mode::kCreate);
      write(out);
      out.Close();
    }
    return test_support::SplitLines(board.dir.Read("OUT.TXT"));
  }

  test_support::TestBoard board;
  // Built anew for each test, as the board is, so changing the title or display path affects no
  // other test.
  Configuration config = test_support::TestConfig();
};

TEST_F(BulletinHeadsTest, BulletinHead) {
  const std::vector<std::string> lines =
      Written([&](TextWriter& out) { WriteBulletinHead(out, board.clock, config); });
  const std::vector<std::string> expected = {
      Top(),
      C(13) + kBar + Blanks(32) + C(14) + "Sunrise BBS" + C(13) + Blanks(34) + kBar,
      Rule(),
      Updated(),
      Bottom(),
      "",
      C(19) + Blanks(45) + "Total Files" + Blanks(6) + "Total KBytes",
  };
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(Escaped(lines[i]), Escaped(expected[i])) << "line " << i + 1;
  }
  test_support::ExpectBoxWidths(lines, 0, 5);
  // Colour codes take bytes but no column, so they are stripped before offsets are measured: 45
  // blanks, then 45 + 11 + 6 = 62 for the second heading.
  const std::string columns = test_support::StripCodes(lines[6]);
  EXPECT_EQ(columns.find("Total Files"), 45u);   // column 46
  EXPECT_EQ(columns.find("Total KBytes"), 62u);  // column 63
}

TEST_F(BulletinHeadsTest, EmptyBoardTitleLeavesABlankLine) {
  config.board_title.clear();
  const std::vector<std::string> bulletin =
      Written([&](TextWriter& out) { WriteBulletinHead(out, board.clock, config); });
  ASSERT_EQ(bulletin.size(), 7u);
  // With no title the 77 inner columns split into 38 and 39, and both colour codes stay, back to
  // back.
  const std::string empty_title = C(13) + kBar + Blanks(38) + C(14) + C(13) + Blanks(39) + kBar;
  EXPECT_EQ(bulletin[1], empty_title);
  const std::vector<std::string> dir_list = Written(
      [&](TextWriter& out) { WriteDirListHead(out, board.fs, board.clock, config, "Files"); });
  ASSERT_EQ(dir_list.size(), 10u);
  EXPECT_EQ(dir_list[1], empty_title);
}

// The field loses its trailing blanks, gains " Conference" and is padded to 19 columns, the length
// of the rule below it: "Games" gives 16 characters and 3 blanks. A longer title is not cut. Of
// these cases only the exact "Main Board" goes without the suffix.
TEST_F(BulletinHeadsTest, ConferenceTitle) {
  const struct {
    const char* field;
    std::string title;
  } cases[] = {
      {"Main Board   ", "Main Board" + Blanks(9)},
      {"Main Board", "Main Board" + Blanks(9)},
      {"MAIN BOARD   ", "MAIN BOARD Conference"},  // 21 characters, no blanks
      {"Games        ", "Games Conference" + Blanks(3)},
      {"ThirteenChars", "ThirteenChars Conference"},  // 24 characters
      {"Main Boards  ", "Main Boards Conference"},
      {"", " Conference" + Blanks(8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const std::vector<std::string> lines =
        Written([&](TextWriter& out) { WriteBulletinConferenceTitle(out, c.field); });
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], c.title);
    EXPECT_EQ(lines[2], "-------------------");
    EXPECT_EQ(lines[3], "");
  }
}

TEST_F(BulletinHeadsTest, DirListHeadWithoutDirhead) {
  const std::vector<std::string> lines = Written([&](TextWriter& out) {
    WriteDirListHead(out, board.fs, board.clock, config, "Games        ");
  });
  // "Games File Directory": 20 characters, 28 and 29 of code 196 around it.
  const std::vector<std::string> expected = {
      Top(),
      C(13) + kBar + Blanks(32) + C(14) + "Sunrise BBS" + C(13) + Blanks(34) + kBar,
      Rule(),
      C(13) + kBar + Rep(28, 196) + C(15) + "Games File Directory" + C(13) + Rep(29, 196) + kBar,
      Rule(),
      Updated(),
      Rule(),
      C(13) + kBar + Blanks(5) + C(17) + "Directory Descriptions" + Blanks(17) + "Active Files" +
          Blanks(8) + "Total Bytes" + C(13) + Blanks(2) + kBar,
      Bottom(),
      " ",
  };
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(Escaped(lines[i]), Escaped(expected[i])) << "line " << i + 1;
  }
  test_support::ExpectBoxWidths(lines, 0, 9);
  const std::string columns = test_support::StripCodes(lines[7]);
  EXPECT_EQ(columns.find("Directory Descriptions"), 6u);  // column 7
  EXPECT_EQ(columns.find("Active Files"), 45u);           // column 46
  EXPECT_EQ(columns.find("Total Bytes"), 65u);            // column 66
}

TEST_F(BulletinHeadsTest, DirListHeadWithDirheadAndALongName) {
  board.dir.Write("DISP/DIRHEAD", "operator's head\r\n");
  const std::vector<std::string> lines = Written([&](TextWriter& out) {
    WriteDirListHead(out, board.fs, board.clock, config, "ThirteenChars");
  });
  // The ten usual lines plus the include line, which holds DIRHEAD's path after a percent sign,
  // not the file's text.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "%C:\\DISP\\DIRHEAD");
  EXPECT_EQ(Escaped(lines[1]), Escaped(Top()));
  // A 28-character conference line: 24 before, 25 after.
  const std::string conference_line = "ThirteenChars File Directory";
  ASSERT_EQ(conference_line.size(), 28u);
  EXPECT_EQ(Escaped(lines[4]), Escaped(C(13) + kBar + Rep(24, 196) + C(15) + conference_line +
                                       C(13) + Rep(25, 196) + kBar));
  test_support::ExpectBoxWidths(lines, 1, 9);
  EXPECT_EQ(lines[10], " ");
}

TEST_F(BulletinHeadsTest, DirheadNameUsesTheTrimmedDisplayPath) {
  // A directory named DIRHEAD is no file: no include line.
  board.dir.MakeDir("DISP/DIRHEAD");
  std::vector<std::string> lines = Written(
      [&](TextWriter& out) { WriteDirListHead(out, board.fs, board.clock, config, "Games"); });
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(Escaped(lines[0]), Escaped(Top()));

  // An empty display path names DIRHEAD in the current directory.
  config.display_path = Blanks(40);
  // DISP/DIRHEAD is still a directory, so the include line expected below can come only from this
  // file.
  board.dir.Write("DIRHEAD", "x");
  lines = Written(
      [&](TextWriter& out) { WriteDirListHead(out, board.fs, board.clock, config, "Games"); });
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "%DIRHEAD");
}

}  // namespace
}  // namespace trelk
