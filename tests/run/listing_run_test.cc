// The MasterListing ALLFILES.TXT and a "Y" conference's own listing of whole
// runs, compared byte for byte with texts worked out by hand, together with
// the listings the run rewrites and their backups.
//
// The board: conference 1 "MAIN" (selected as "Y", which MakeAllFiles turns
// into "X"), conference 2 "GAMES" ("Y", its own GAMES.TXT) and conference 3
// "UTILS" ("X", continuing the MasterListing's page numbers).
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/board_run.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::BoardRun;
using test_support::ConfigValues;
using test_support::CrLf;
using test_support::Escaped;
using test_support::ListingLine;
using test_support::TempDir;

std::string B(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
std::string R(int n, char c) { return std::string(static_cast<std::size_t>(n), c); }

constexpr char kBar = '\xBA';  // 186
const std::string kFormFeed = "\x0C";
const std::string kSeparator = R(78, '\xCD');  // 78 x code 205

// The footer of page n: VersionText without its leading blank, then the rest.
std::string Footer(const std::string& n) {
  return "TRELK v:3.55  Allfiles listing." + B(35) + " Page : " + n + " ";
}

// A number in "############,        ": 13 positions, right-aligned, 8 blanks.
std::string Count(const std::string& digits) {
  return B(13 - static_cast<int>(digits.size())) + digits + B(8);
}

// The ten banner lines; left and right are the fills of code 196 around the
// description (worked out from the description's length by hand).
std::vector<std::string> Banner(const std::string& description, int left, int right,
                                const std::vector<std::string>& files,
                                const std::vector<std::string>& bytes) {
  return {
      kFormFeed,
      "\xC9" + R(77, '\xCD') + "\xBB",
      kBar + R(left, '\xC4') + description + R(right, '\xC4') + kBar,
      "\xC7" + R(77, '\xC4') + "\xB6",
      kBar + B(20) + "ONLINE" + B(13) + "OFF-LINE" + B(14) + "DELETED" + B(9) + kBar,
      kBar + std::string(" Total Files:") + Count(files[0]) + Count(files[1]) + Count(files[2]) +
          " " + kBar,
      kBar + std::string(" Total Bytes:") + Count(bytes[0]) + Count(bytes[1]) + Count(bytes[2]) +
          " " + kBar,
      "\xCC" + R(11, '\xCD') + "\xCB" + R(8, '\xCD') + "\xCB" + R(9, '\xCD') + "\xCB" +
          R(46, '\xCD') + "\xB9",
      kBar + std::string("    FILE   ") + kBar + " LENGTH " + kBar + "  DATE   " + kBar +
          "   DESCRIPTION                  TRELK v:3.55  " + kBar,
      "\xC8" + R(11, '\xCD') + "\xCA" + R(8, '\xCD') + "\xCA" + R(9, '\xCD') + "\xCA" +
          R(46, '\xCD') + "\xBC",
  };
}

// fill lines of one blank, the closing blank line, the separator, the footer.
std::vector<std::string> ClosePage(int fill, const std::string& page) {
  std::vector<std::string> lines(static_cast<std::size_t>(fill), " ");
  lines.insert(lines.end(), {" ", kSeparator, Footer(page)});
  return lines;
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Files that the run must not leave behind: parts of the joined listings and
// the temporaries of replaced files.
std::vector<std::string> Leftovers(const TempDir& dir) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.find("trelk-tmp") != std::string::npos || name == "ALLFILES" || name == "TEMP.NDX" ||
        name == "GAMES" || name == "GAMES.NDX") {
      found.push_back(entry.path().string());
    }
  }
  return found;
}

// Lines of the board's listings, used both in the listings and in the
// expected texts (the copy takes them unchanged).
const std::string kUtil1 = ListingLine("UTIL1.ZIP", "1024", "01-15-91", "First utility");
const std::string kUtil2 = ListingLine("UTIL2.ZIP", "2048", "OFF-LINE", "On tape");
const std::string kOld = ListingLine("OLD.ZIP", "300", "DELETED", "Gone");
const std::string kGame1 = ListingLine("GAME1.ZIP", "5000", "02-01-92", "A game");
const std::string kNew = ListingLine("NEW.ZIP", "100", "03-01-94", "New file");
const std::string kSecret = ListingLine("SECRET.ZIP", "10", "03-02-94", "Private");
const std::string kPacman = ListingLine("PACMAN.ZIP", "4096", "05-05-93", "Pac");
const std::string kHidden = ListingLine("HIDDEN.ZIP", "1", "01-01-94", "Hidden");
const std::string kPkzip = ListingLine("PKZIP.EXE", "42166", "10-10-92", "Zip");
const std::string kListCom = ListingLine("LIST.COM", "9000", "OFF-LINE", "Viewer");

// Line k (1 to 50) after the first file line of FILES\DIR1, as read.
std::string Dir1Line(int k) {
  if (k == 1) return kUtil2;
  if (k == 2) return kOld;
  if (k == 3) return "  with a NUL inside";
  if (k == 50) return "  last line";
  return "  more " + std::to_string(k);
}
std::vector<std::string> Dir1Lines(int from, int to) {
  std::vector<std::string> lines;
  for (int k = from; k <= to; ++k) lines.push_back(Dir1Line(k));
  return lines;
}

// FILES\DIR1 as stored: a heading of two lines, then the first file line and
// 50 more, with a lone CR, a NUL, and a Ctrl-Z with text after it.
std::string Dir1Bytes() {
  std::string bytes = "\xC9\xCD\xCD Utilities \xCD\xCD\xBB\r\n   Files of the board\r\n";
  bytes += kUtil1 + "\r\n" + kUtil2 + "\r" + kOld + "\r\n";
  bytes += std::string("  with a NUL\0 inside\r\n", 22);
  for (int k = 4; k <= 49; ++k) bytes += Dir1Line(k) + "\r\n";
  bytes += "  last line\x1A" + ListingLine("AFTER.ZIP", "1", "01-01-91", "Not read") + "\r\n";
  return bytes;
}

const std::string kDir2Bytes = CrLf({"%FILES\\TRELK\\DIR2.TKL", kGame1, "  a second line"});
const std::string kNotesBytes = CrLf({"  Nothing here yet", "@X0F" + kPkzip});
const std::string kArcadeBytes = "%C:\\OLD\\ARCADE.TKL\r\n" + kPacman;  // no line end

void WriteBoard(const TempDir& dir) {
  ConfigValues config;
  config.make_all_files = 'Y';
  config.recent_uploads = 'Y';
  config.private_uploads = 'Y';
  config.keep_backups = 'Y';
  dir.Write("TRELK.CNF", test_support::ConfigRecordBytes(config));
  dir.Write("CNAMES.TKL",
            test_support::ConferenceRecordBytes(
                {"MAIN", "FILES\\UPLOADS", "FILES\\PRIVATE", "DIRS1.TXT", "MAIN.DIR"}) +
                test_support::ConferenceRecordBytes(
                    {"GAMES", "GAMEDIR\\UPLOADS", "GAMEDIR\\PRIVATE", "DIRS2.TXT", "GAMES.DIR"}) +
                test_support::ConferenceRecordBytes(
                    {"UTILS", "UTILS\\UPLOADS", "UTILS\\PRIVATE", "DIRS3.TXT", "UTILS.DIR"}));
  dir.Write("CONF.TKL", "YYX");

  dir.Write("MAIN.DIR", test_support::DirListFileBytes(
                            {{"FILES\\DIR1", "Utilities"}, {"FILES\\DIR2", "Games"}}));
  dir.Write("FILES/DIR1", Dir1Bytes());
  dir.Write("FILES/DIR2", kDir2Bytes);
  dir.Write("FILES/UPLOADS", CrLf({kNew, "  second"}));
  dir.Write("FILES/PRIVATE", CrLf({kSecret, "  line 2", "  line 3"}));

  dir.Write("GAMES.DIR", test_support::DirListFileBytes({{"GAMEDIR\\ARCADE", "Arcade Games"}}));
  dir.Write("GAMEDIR/ARCADE", kArcadeBytes);
  dir.Write("GAMEDIR/PRIVATE", CrLf({kHidden}));  // no GAMEDIR\UPLOADS

  dir.Write("UTILS.DIR", test_support::DirListFileBytes(
                             {{"UTILS\\NOTES", "Notes"}, {"UTILS\\DOS", "DOS Tools"}}));
  dir.Write("UTILS/NOTES", kNotesBytes);
  dir.Write("UTILS/DOS", CrLf({"DOS tools list", kPkzip, kListCom, "  for DOS 3.3"}));

  dir.Write("ALLFILES.TKL", "Welcome to the board\r\n");
  dir.Write("ALLFILES.END", "End of list\r\n");
  dir.Write("GAMES.TKL", "Games head\r\n");
  dir.Write("GAMES.END", "Games end\r\n");
}

// MasterListing pages: 1 and 2 Utilities (50 lines after the first file line
// break after the 47th), 3 Games, 4 MAIN's recent uploads, 5 closed by MAIN's
// private uploads (none of their lines copied); conference 3 runs on with
// page 6: Notes (no first file line: its banner alone, no page closed) and
// DOS Tools on the same page; UTILS' upload listings are missing, so their
// index lines name page 7, where nothing stands.
const std::vector<std::string> kMasterIndex = {
    "     Directory" + B(45) + "Page",
    "",
    "Utilities" + R(51, '.') + " 1",
    "Games" + R(55, '.') + " 3",
    "MAIN Recent Uploads" + R(41, '.') + " 4",
    "MAIN Private Uploads" + R(40, '.') + " 5",
    " ",
    "      ******UTILS Conference *****",
    "",
    "Notes" + R(55, '.') + " 6",
    "DOS Tools" + R(51, '.') + " 6",
    "UTILS Recent Uploads" + R(40, '.') + " 7",
    "UTILS Private Uploads" + R(39, '.') + " 7",
};

const std::vector<std::string> kMasterBody = Join({
    // "Utilities", 9 characters: 34 and 34.
    Banner("Utilities", 34, 34, {"1", "1", "1"}, {"1,024", "2,048", "300"}),
    {kUtil1},          // not counted: the banner's 10 stand
    Dir1Lines(1, 47),  // 11 to 57
    {kSeparator, Footer("1"), kFormFeed},
    Dir1Lines(48, 50),  // 1 (with the form feed line) to 3
    ClosePage(54, "2"),
    // "Games", 5 characters: 36 and 36.
    Banner("Games", 36, 36, {"1", "0", "0"}, {"5,000", "0", "0"}),
    {kGame1, "  a second line"},  // 11
    ClosePage(46, "3"),
    // 19 characters: 28 and 30.
    Banner("MAIN Recent Uploads", 28, 30, {"1", "0", "0"}, {"100", "0", "0"}),
    {kNew, "  second"},
    ClosePage(46, "4"),
    ClosePage(46, "5"),  // the private uploads: 57 - 11 fill lines
    // "Notes (UTILS conference)", 24 characters: 26 and 27.
    // Its "@X" line is no first file line, but the tally counts it: the
    // date it shifted to columns 28 to 35 leaves "66  10-1" in 24 to 31 and
    // "  4" of its size in 19 to 21.
    Banner("Notes (UTILS conference)", 26, 27, {"1", "0", "0"}, {"4", "0", "0"}),
    // "DOS Tools (UTILS conference)", 28 characters: 24 and 25.
    Banner("DOS Tools (UTILS conference)", 24, 25, {"1", "1", "0"}, {"42,166", "9,000", "0"}),
    {kPkzip, kListCom, "  for DOS 3.3"},  // 11, 12
    ClosePage(45, "6"),
});

// GAMES.TXT: its own index head, pages from 1.
const std::vector<std::string> kGamesListing = Join({
    {"Games head"},
    {"      Directory" + B(45) + "Page", "", "Arcade Games" + R(48, '.') + " 1",
     "GAMES Recent Uploads" + R(40, '.') + " 2", "GAMES Private Uploads" + R(39, '.') + " 2"},
    // "Arcade Games (GAMES conference)", 31 characters: 22 and 24.
    Banner("Arcade Games (GAMES conference)", 22, 24, {"1", "0", "0"}, {"4,096", "0", "0"}),
    {kPacman},  // the last line: no block line at all
    ClosePage(47, "1"),
    ClosePage(47, "2"),  // the private uploads, after the banner's 10
    {"Games end"},
});

void ExpectBytes(const TempDir& dir, const std::string& name, const std::string& expected) {
  const std::string actual = dir.Read(name);
  if (actual == expected) return;
  // Show the first differing line.
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  const std::size_t line_start = expected.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t from = line_start == std::string::npos ? 0 : line_start + 1;
  ADD_FAILURE() << name << " differs at byte " << at << " (" << actual.size() << " against "
                << expected.size() << " bytes)\n  got:      " << Escaped(actual.substr(from, 120))
                << "\n  expected: " << Escaped(expected.substr(from, 120));
}

TEST(ListingRun, MasterAndConferenceListingsByteForByte) {
  TempDir dir;
  WriteBoard(dir);
  BoardRun run;
  test_support::RunBoardIn(dir, run);
  ASSERT_EQ(run.status, 0) << run.report_line(7) << " / " << run.report_line(9);

  ExpectBytes(dir, "ALLFILES.TXT",
              CrLf(Join({{"Welcome to the board"}, kMasterIndex, kMasterBody, {"End of list"}})));
  ExpectBytes(dir, "GAMES.TXT", CrLf(kGamesListing));
  EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
}

TEST(ListingRun, ListingsRewrittenWithTheirIncludeLineAndBackedUp) {
  TempDir dir;
  WriteBoard(dir);
  BoardRun run;
  test_support::RunBoardIn(dir, run);
  ASSERT_EQ(run.status, 0) << run.report_line(7) << " / " << run.report_line(9);

  // The heading goes, the include line comes first; lone CR, NUL, Ctrl-Z
  // and the missing last line end are made good; the backup is the old text.
  ExpectBytes(dir, "FILES/DIR1",
              CrLf(Join({{"%FILES\\TRELK\\DIR1.TKL", kUtil1}, Dir1Lines(1, 50)})));
  ExpectBytes(dir, "FILES/DIR1.BAK", Dir1Bytes());
  // Already carrying its include line: untouched, no backup.
  ExpectBytes(dir, "FILES/DIR2", kDir2Bytes);
  EXPECT_FALSE(dir.Exists("FILES/DIR2.BAK"));
  // The upload listings' HeaderFiles stand beside them.
  ExpectBytes(dir, "FILES/UPLOADS", CrLf({"%FILES\\UPLOADS.TKL", kNew, "  second"}));
  ExpectBytes(dir, "FILES/PRIVATE", CrLf({"%FILES\\PRIVATE.TKL", kSecret, "  line 2", "  line 3"}));
  EXPECT_TRUE(dir.Exists("FILES/UPLOADS.TKL"));
  EXPECT_TRUE(dir.Exists("FILES/PRIVATE.TKL"));
  // An include line naming an older place is replaced.
  ExpectBytes(dir, "GAMEDIR/ARCADE", CrLf({"%GAMEDIR\\TRELK\\ARCADE.TKL", kPacman}));
  ExpectBytes(dir, "GAMEDIR/ARCADE.BAK", kArcadeBytes);
  // No first file line: the listing stays exactly as it was.
  ExpectBytes(dir, "UTILS/NOTES", kNotesBytes);
  ExpectBytes(dir, "UTILS/DOS",
              CrLf({"%UTILS\\TRELK\\DOS.TKL", kPkzip, kListCom, "  for DOS 3.3"}));
}

// A backup that cannot be made stops the run before the listing is
// rewritten: the listing keeps its old bytes and no MasterListing is joined.
TEST(ListingRun, FailedBackupStopsTheRunAndLeavesTheListing) {
  TempDir dir;
  WriteBoard(dir);
  dir.Write("ALLFILES.TXT", "PREVIOUS\r\n");
  dir.MakeDir("FILES/DIR1.BAK");  // a directory: the BackupFile cannot be created
  BoardRun run;
  test_support::RunBoardIn(dir, run);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.report_line(5), "I was currently processing :FILES\\DIR1" + B(20));
  EXPECT_EQ(run.report_line(6), "Which had a backup file called :FILES\\DIR1.BAK");
  EXPECT_EQ(run.report_line(9), "Error  75  occured");
  ExpectBytes(dir, "FILES/DIR1", Dir1Bytes());
  ExpectBytes(dir, "ALLFILES.TXT", "PREVIOUS\r\n");
}

}  // namespace
}  // namespace trelk
