// The Bulletin and the DirectoryListFiles of whole runs, compared byte for
// byte with texts worked out by hand. The clock is fixed at 03-07-1994
// 21:05:09; the colour entries 13 to 19 of the test configuration are
// white, yellow, cyan, green, red, magenta and grey on blue.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/board_run.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::BoardRun;
using test_support::ConferenceValues;
using test_support::ConfigValues;
using test_support::CrLf;
using test_support::DirValues;
using test_support::Escaped;
using test_support::ListingLine;
using test_support::TempDir;

// ColourCode(13) to ColourCode(19): "@X", background 1, foreground.
const std::string kFrame = "@X1F";     // 13
// Each code is four characters of the file and takes no place on the screen, so the widths worked
// out below leave the codes out.
const std::string kTitle = "@X1E";     // 14
const std::string kConfLine = "@X1B";  // 15
const std::string kUpdated = "@X1A";   // 16
const std::string kColumns = "@X1C";   // 17
const std::string kLabel = "@X1D";     // 18
const std::string kNumbers = "@X17";   // 19

// n must not be negative: the cast would turn it into a huge length, and std::string would throw.
std::string B(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
std::string R(int n, char c) { return std::string(static_cast<std::size_t>(n), c); }

// Code page 437 box characters.
constexpr char kBar = '\xBA';  // 186

// A side, 77 fill characters and a side make 79 columns. Code 205 draws a double line and code
// 196, in kRule, a single one. These strings are built at start-up in the order in which they
// stand, so kFrame has to be defined above them.
const std::string kTop = kFrame + "\xC9" + R(77, '\xCD') + "\xBB";
const std::string kRule = kFrame + "\xC7" + R(77, '\xC4') + "\xB6";
const std::string kBottom = kFrame + "\xC8" + R(77, '\xCD') + "\xBC";
// The text is 39 characters long: 18 + 39 + 20 = 77, the inside of the box.
const std::string kUpdatedLine = kFrame + kBar + B(18) + kUpdated +
                                 "Last Updated on: 03-07-1994 at 21:05:09" + B(20) + kFrame + kBar;
// "The Test Board": 14 characters between 31 and 32 blanks.
const std::string kBoardTitleLine =
    kFrame + kBar + B(31) + kTitle + "The Test Board" + kFrame + B(32) + kBar;
// An empty BoardTitle: 38 and 39 blanks.
const std::string kEmptyTitleLine = kFrame + kBar + B(38) + kTitle + kFrame + B(39) + kBar;

std::vector<std::string> BulletinHead(const std::string& title_line) {
  return {kTop,
          title_line,
          kRule,
          kUpdatedLine,
          kBottom,
          "",
          kNumbers + B(45) + "Total Files      Total KBytes"};
}

// left and right: the fill of code 196 around "<name> File Directory".
std::vector<std::string> DirListHead(const std::string& title_line, const std::string& name,
                                     int left, int right) {
  // left, the name, the 15 characters of " File Directory" and right must add up to 77. "Main
  // Board" leaves 52, split 26 and 26; "Communication" leaves 49, split 24 and 25, with the odd
  // one on the right. The box is nine lines long, 0 to 8, and the line after it holds a single
  // blank.
  return {kTop,
          title_line,
          kRule,
          kFrame + kBar + R(left, '\xC4') + kConfLine + name + " File Directory" + kFrame +
              R(right, '\xC4') + kBar,
          kRule,
          kUpdatedLine,
          kRule,
          kFrame + kBar + B(5) + kColumns + "Directory Descriptions" + B(17) + "Active Files" +
              B(8) + "Total Bytes" + kFrame + B(2) + kBar,
          kBottom,
          " "};
}

std::vector<std::string> Title(const std::string& title) {
  return {"", title, "-------------------", ""};
}

// number: the "####" field, description: 34 characters, files: the "#####"
// field, bytes: the 13-character "############," field.
std::string Summary(const std::string& number, const std::string& description,
                    const std::string& files, const std::string& bytes) {
  // The file count starts after 4 + 2 + 34 + 6 = 46 columns and the bytes after 46 + 5 + 9 = 60.
  // The arguments must come already padded, since nothing is filled up here.
  return kLabel + number + ") " + description + kNumbers + B(6) + files + B(9) + bytes + " ";
}

std::string TotalsLine(const std::string& files, const std::string& kbytes) {
  // The label is 23 characters, and 23 + 13 + 10 = 46, so the figures stand under those of the
  // Summary lines.
  return kLabel + "  Total Files and Bytes" + B(13) + kNumbers + B(10) + files + B(9) + kbytes +
         " K";
}
std::vector<std::string> LaterTotals(const std::string& files, const std::string& kbytes) {
  // The first line carries no figures; they follow on the second. Its label is 27 characters, and
  // 27 + 8 + 10 = 45 puts them one column left of those in TotalsLine.
  return {kLabel + "  Total Files and Bytes" + B(13),
          kLabel + "  For this conference only:" + B(8) + kNumbers + B(10) + files + B(9) + kbytes +
              " K"};
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Conference 1, "Main Board": directories of 1023, 2048 and 5000 online bytes
// (0 + 2 + 4 kilobytes), one with no online files, one without a listing;
// its private uploads hold a file that must show nowhere.
const std::vector<std::string> kMainLines = {
    Summary("   1", "Utilities" + B(25), "    2", "        1,023"),
    Summary("   2", "Games" + B(29), "    2", "        2,048"),
    Summary("   3", "Text Files" + B(24), "    3", "        5,000"),
    Summary("   4", "Retired Files" + B(21), "    0", "            0"),
};
// Kilobytes are rounded down for each directory before they are added. Adding first would give
// 8,071 bytes and 7 kilobytes, so the 6 tells the two ways apart.
const std::string kMainTotals = TotalsLine("    7", "            6");

// Conference 2, "MAIN BOARD": 9999 directories, only the last with a
// listing (2,000,000 bytes, 1953 kilobytes); its recent uploads (4096
// bytes) are number 10000, one position too wide for "####".
const std::string kBigArchive = Summary("9999", "Big Archive" + B(23), "    2", "    2,000,000");
// The percent sign marks a number that does not fit its field. "%10000" is six characters instead
// of four, so the rest of the line stands two columns further right than in other Summary lines.
const std::string kMainBoardUploads =
    Summary("%10000", "MAIN BOARD Recent Uploads" + B(9), "    1", "        4,096");

// Conference 3, "Communication" (13 characters): an empty directory list
// file, so its recent uploads are number 1.
const std::string kCommUploads =
    Summary("   1", "Communication Recent Uploads" + B(6), "    1", "          512");

// The settings the tests start from. Private uploads are switched on so that a run really handles
// them and their absence from the outputs means something.
ConfigValues BoardConfig() {
  ConfigValues config;
  config.make_bulletin = 'Y';
  config.make_dir_list = 'Y';
  config.recent_uploads = 'Y';
  config.private_uploads = 'Y';
  return config;
}

// Writes the input files of a run. The table always holds three conferences; selection has one
// character for each, so "XXX" takes them all and "X" the first alone. Each record gives the name,
// the listings of recent and private uploads, the directory list to write and the directory list
// file to read.
void WriteBoard(const TempDir& dir, const ConfigValues& config, const std::string& selection) {
  dir.Write("TRELK.CNF", test_support::ConfigRecordBytes(config));
  dir.Write(
      "CNAMES.TKL",
      test_support::ConferenceRecordBytes(
          {"Main Board", "UPLOADS\\MAIN.LST", "UPLOADS\\MAINP.LST", "DIRS1.TXT", "MAIN.DIR"}) +
          test_support::ConferenceRecordBytes(
              {"MAIN BOARD", "UPLOADS\\MAINB.LST", "UPLOADS\\MAINBP.LST", "DIRS2.TXT", "BIG.DIR"}) +
          test_support::ConferenceRecordBytes({"Communication", "UPLOADS\\COMM.LST",
                                               "UPLOADS\\COMMP.LST", "DIRS3.TXT", "COMM.DIR"}));
  dir.Write("CONF.TKL", selection);

  // MISSING.LST is never written, so these five entries give the four lines of kMainLines.
  dir.Write("MAIN.DIR", test_support::DirListFileBytes({
                            {"FILES\\UTIL.LST", "Utilities"},
                            {"FILES\\GAMES.LST", "Games"},
                            {"FILES\\TEXT.LST", "Text Files"},
                            {"FILES\\OLD.LST", "Retired Files"},
                            {"FILES\\MISSING.LST", "Missing Files"},
                        }));
  // 1000 + 23 = 1023 bytes in 2 files: the DELETED entry and the line of plain text do not count.
  dir.Write("FILES/UTIL.LST",
            CrLf({" Utilities for every day", ListingLine("UTIL1.ZIP", "1000", "01-15-91", "Tools"),
                  ListingLine("UTIL2.ZIP", "23", "02-15-91", "More tools"),
                  ListingLine("UTIL3.ZIP", "500", "DELETED", "Gone")}));
  dir.Write("FILES/GAMES.LST", CrLf({ListingLine("CHESS.ZIP", "1024", "03-01-92", "Chess"),
                                     ListingLine("GO.ZIP", "1024", "03-02-92", "Go")}));
  dir.Write("FILES/TEXT.LST", CrLf({ListingLine("A.TXT", "2000", "04-01-93", "A"),
                                    ListingLine("B.TXT", "2000", "04-02-93", "B"),
                                    ListingLine("C.TXT", "1000", "04-03-93", "C")}));
  // Neither a DELETED nor an OFF-LINE entry is online, so the directory shows 0 files and 0 bytes
  // but keeps its line.
  dir.Write("FILES/OLD.LST", CrLf({ListingLine("OLD1.ZIP", "3000", "DELETED", "Old"),
                                   ListingLine("OLD2.ZIP", "4000", "OFF-LINE", "Older")}));
  // If this file were counted, the totals would be 8 files and 14 kilobytes. The conference's
  // UPLOADS/MAIN.LST is not written, so it has no line for recent uploads.
  dir.Write("UPLOADS/MAINP.LST", CrLf({ListingLine("SECRET.ZIP", "9000", "05-01-94", "Private")}));

  // NOTHING.LST does not exist, so these 9998 entries print nothing, yet they use up their
  // numbers: a directory is numbered by its position in the file, not by the lines shown.
  std::vector<DirValues> big(9998, DirValues{"FILES\\NOTHING.LST", "Nothing here"});
  big.push_back({"FILES\\ARCHIVE.LST", "Big Archive"});
  dir.Write("BIG.DIR", test_support::DirListFileBytes(big));
  // 1,234,567 + 765,433 = 2,000,000 bytes.
  dir.Write("FILES/ARCHIVE.LST", CrLf({ListingLine("HUGE1.ZIP", "1234567", "06-01-94", "Huge"),
                                       ListingLine("HUGE2.ZIP", "765433", "06-02-94", "Huge")}));
  dir.Write("UPLOADS/MAINB.LST", CrLf({ListingLine("NEW.ZIP", "4096", "03-06-94", "New")}));

  dir.Write("COMM.DIR", "");
  dir.Write("UPLOADS/COMM.LST", CrLf({ListingLine("CHAT.ZIP", "512", "03-05-94", "Chat")}));
}

// Without colour codes (all four characters here) every box line is 79 wide.
void ExpectBoxWidths(const std::string& bytes, std::size_t first, std::size_t last) {
  // Lines are split at CR LF, and bytes after the last CR LF are dropped. first and last count
  // from 0, and both are measured.
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(bytes.substr(at, end - at));
  }
  // Keeps lines[last] in range. The fatal assertion leaves this helper only, and the calling test
  // goes on.
  ASSERT_GT(lines.size(), last);
  for (std::size_t i = first; i <= last; ++i) {
    std::string plain;
    for (std::size_t k = 0; k < lines[i].size(); ++k) {
      if (lines[i].compare(k, 2, "@X") == 0) {
        // Together with the loop's own step this passes four characters, the length of a code.
        k += 3;
      } else {
        plain += lines[i][k];
      }
    }
    EXPECT_EQ(plain.size(), 79u) << "line " << i + 1 << ": " << Escaped(plain);
  }
}

// The file holds exactly the expected lines, each ended by CR LF; a
// difference is shown at its first line.
void ExpectFile(const TempDir& dir, const std::string& name,
                const std::vector<std::string>& expected) {
  ASSERT_TRUE(dir.Exists(name)) << name;
  const std::string bytes = dir.Read(name);
  const std::string want = CrLf(expected);
  if (bytes == want) return;
  std::size_t line = 0, at = 0;
  // Stops at the first differing byte, or at the end of the shorter text when one is the beginning
  // of the other. line counts the newlines passed, so it is one less than the number shown.
  while (at < bytes.size() && at < want.size() && bytes[at] == want[at]) {
    if (bytes[at] == '\n') ++line;
    ++at;
  }
  // Looks for the newline before the difference. When at is the first byte of a line, at - 1 is
  // that newline itself: in "ab\r\ncd" with at = 4 it is found at 3, and the line starts at 4.
  const std::size_t start = bytes.rfind('\n', at == 0 ? 0 : at - 1);
  // One start serves both texts, as they agree up to at. It is never past the end of either, so
  // substr cannot throw; where no newline follows, the huge length is cut to what is left.
  const std::size_t from = start == std::string::npos || at == 0 ? 0 : start + 1;
  ADD_FAILURE() << name << " differs in line " << line + 1
                << "\n   got: " << Escaped(bytes.substr(from, bytes.find('\n', at) - from))
                << "\n  want: " << Escaped(want.substr(from, want.find('\n', at) - from));
}

TEST(BulletinRun, BulletinAndDirectoryListsOfThreeConferences) {
  TempDir dir;
  WriteBoard(dir, BoardConfig(), "XXX");
  BoardRun run;
  test_support::RunBoardIn(dir, run);
  ASSERT_EQ(run.status, 0) << run.report_line(7) << run.report_line(9);

  // The first title is filled up with blanks, and later ones get " Conference". The second totals
  // are 2 + 1 files and 1953 + 4 = 1957 kilobytes.
  ExpectFile(dir, "BULLETIN.TXT",
             Join({BulletinHead(kBoardTitleLine),
                   Title("Main Board" + B(9)),
                   kMainLines,
                   {"", kMainTotals},
                   Title("MAIN BOARD Conference"),
                   {kBigArchive, kMainBoardUploads},
                   {"", TotalsLine("    3", "        1,957")},
                   Title("Communication Conference"),
                   {kCommUploads},
                   {"", TotalsLine("    1", "            0")}}));
  // The first conference's list ends in a single totals line with figures, while the lists of the
  // later conferences end in the two lines of LaterTotals.
  ExpectFile(
      dir, "DIRS1.TXT",
      Join({DirListHead(kBoardTitleLine, "Main Board", 26, 26), kMainLines, {"", kMainTotals}}));
  ExpectFile(dir, "DIRS2.TXT",
             Join({DirListHead(kBoardTitleLine, "MAIN BOARD", 26, 26),
                   {kBigArchive, kMainBoardUploads, ""},
                   LaterTotals("    3", "        1,957")}));
  ExpectFile(dir, "DIRS3.TXT",
             Join({DirListHead(kBoardTitleLine, "Communication", 24, 25),
                   {kCommUploads, ""},
                   LaterTotals("    1", "            0")}));

  // The private uploads were handled (their HeaderFile exists) but listed nowhere.
  EXPECT_TRUE(dir.Exists("UPLOADS/MAINP.LST.TKL"));
  ExpectBoxWidths(dir.Read("BULLETIN.TXT"), 0, 4);
  for (const char* name : {"DIRS1.TXT", "DIRS2.TXT", "DIRS3.TXT"}) {
    // A width failure names the line but not the file, so the trace adds the file's name.
    SCOPED_TRACE(name);
    ExpectBoxWidths(dir.Read(name), 0, 8);
  }
}

TEST(BulletinRun, DirheadIncludeLineAndEmptyBoardTitle) {
  TempDir dir;
  ConfigValues config = BoardConfig();
  // The title line keeps both colour codes with nothing between them.
  config.board_title.clear();
  WriteBoard(dir, config, "X");
  dir.Write("DISPLAY/DIRHEAD", "The operator's own head\r\n");
  BoardRun run;
  test_support::RunBoardIn(dir, run);
  ASSERT_EQ(run.status, 0) << run.report_line(7) << run.report_line(9);

  ExpectFile(dir, "BULLETIN.TXT",
             Join({BulletinHead(kEmptyTitleLine),
                   Title("Main Board" + B(9)),
                   kMainLines,
                   {"", kMainTotals}}));
  // The list gets a line naming the include file, not the file's text, and the Bulletin gets no
  // such line. The box therefore sits one line lower, at 1 to 9, when its widths are measured
  // below.
  ExpectFile(dir, "DIRS1.TXT",
             Join({{"%DISPLAY\\DIRHEAD"},
                   DirListHead(kEmptyTitleLine, "Main Board", 26, 26),
                   kMainLines,
                   {"", kMainTotals}}));
  EXPECT_EQ(dir.Read("DISPLAY/DIRHEAD"), "The operator's own head\r\n");
  ExpectBoxWidths(dir.Read("BULLETIN.TXT"), 0, 4);
  ExpectBoxWidths(dir.Read("DIRS1.TXT"), 1, 9);
}

// Without DirectoryListFiles the recent uploads get no line in the Bulletin
// either, yet still count in the conference totals.
TEST(BulletinRun, WithoutDirectoryListsRecentUploadsOnlyCount) {
  TempDir dir;
  ConfigValues config = BoardConfig();
  config.make_dir_list = 'N';
  WriteBoard(dir, config, "XXX");
  BoardRun run;
  test_support::RunBoardIn(dir, run);
  ASSERT_EQ(run.status, 0) << run.report_line(7) << run.report_line(9);

  // Communication keeps its title and totals although no directory line is left between them. MAIN
  // BOARD still totals 3 files, one more than its single line shows.
  ExpectFile(dir, "BULLETIN.TXT",
             Join({BulletinHead(kBoardTitleLine),
                   Title("Main Board" + B(9)),
                   kMainLines,
                   {"", kMainTotals},
                   Title("MAIN BOARD Conference"),
                   {kBigArchive},
                   {"", TotalsLine("    3", "        1,957")},
                   Title("Communication Conference"),
                   {"", TotalsLine("    1", "            0")}}));
  EXPECT_TRUE(dir.Exists("UPLOADS/MAINB.LST.TKL"));
  for (const char* name : {"DIRS1.TXT", "DIRS2.TXT", "DIRS3.TXT"}) EXPECT_FALSE(dir.Exists(name));
}

}  // namespace
}  // namespace trelk
