// Whole runs over small boards, seen through the files the conference pass
// leaves: HeaderFiles byte for byte, the tallies as the HeaderFiles and the
// DirectoryListFiles show them, a listing named by two conferences, the
// upload listings, deleted backups, a directory of more than 2 GiB and the
// join of a conference's own listing.
//
// Every expected byte below is written out from the file layouts, not taken
// from the writers. The board's colours (test_support::ConfigValues) give the
// codes @X1F frame, @X1E title, @X1B description, @X1A date line, @X1C status
// heads, @X1D labels, @X17 numbers, @X19 column heads, and @X1D / @X17 for the
// summary lines. The clock reads 03-07-1994 21:05:09.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "fsys/disk.h"
#include "support/board.h"
#include "support/board_run.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::BoardRun;
using test_support::ConferenceValues;
using test_support::ConfigValues;
using test_support::CrLf;
using test_support::Escaped;
using test_support::ListingLine;
using test_support::TempDir;

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
std::string Rep(int n, int code) {
  return std::string(static_cast<std::size_t>(n), static_cast<char>(code));
}
std::string Dots(int n) { return std::string(static_cast<std::size_t>(n), '.'); }

const std::string kBar = "\xBA";
const std::string kFrame = "@X1F";

// The thirteen box lines of a HeaderFile of the test board (title "The Test
// Board": 14 characters, 31 blanks before and 32 after). The caller gives the
// description line's fills, the description, and the three number fields of
// the file line and of the byte line.
std::string HeaderBox(int left, const std::string& description, int right, const std::string& files,
                      const std::string& bytes) {
  const std::string single = kFrame + "\xC7" + Rep(77, 196) + "\xB6";
  return CrLf({
      kFrame + "\xC9" + Rep(77, 205) + "\xBB",
      kFrame + kBar + Blanks(31) + "@X1EThe Test Board" + kFrame + Blanks(32) + kBar,
      single,
      kFrame + kBar + Rep(left, 196) + "@X1B" + description + kFrame + Rep(right, 196) + kBar,
      single,
      kFrame + kBar + Blanks(18) + "@X1ALast Updated on: 03-07-1994 at 21:05:09" + Blanks(20) +
          kFrame + kBar,
      single,
      kFrame + kBar + Blanks(20) + "@X1CONLINE" + Blanks(13) + "OFF-LINE" + Blanks(14) + "DELETED" +
          kFrame + Blanks(9) + kBar,
      kFrame + kBar + "@X1D Total Files:@X17" + files + kFrame + " " + kBar,
      kFrame + kBar + "@X1D Total Bytes:@X17" + bytes + kFrame + " " + kBar,
      kFrame + "\xCC" + Rep(11, 205) + "\xCB" + Rep(8, 205) + "\xCB" + Rep(9, 205) + "\xCB" +
          Rep(46, 205) + "\xB9",
      kFrame + kBar + "@X19    FILE   " + kFrame + kBar + "@X19 LENGTH" + kFrame + " " + kBar +
          "@X19  DATE  " + kFrame + " " + kBar + " " + "@X19  DESCRIPTION" + Blanks(17) +
          " TRELK v:3.55 " + kFrame + " " + kBar,
      kFrame + "\xC8" + Rep(11, 205) + "\xCA" + Rep(8, 205) + "\xCA" + Rep(9, 205) + "\xCA" +
          Rep(46, 205) + "\xBC",
  });
}

// One number field of "############,        ": the blanks that fill 13
// positions (none when the field grows), the digits, then the 8 blanks.
std::string Num(int blanks, const std::string& digits) {
  return Blanks(blanks) + digits + Blanks(8);
}

// Three number fields, all zero.
std::string ZeroFields() { return Num(12, "0") + Num(12, "0") + Num(12, "0"); }

// The local epoch seconds of a moment on the test day.
std::int64_t TestDaySeconds(int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = 1994 - 1900;
  tm.tm_mon = 3 - 1;
  tm.tm_mday = 7;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::size_t Occurrences(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++n;
  }
  return n;
}

void RunWhole(const TempDir& dir, DriveMap drives = {}) {
  BoardRun run;
  test_support::RunBoardIn(dir, run, "", std::move(drives));
  ASSERT_EQ(run.status, 0) << run.report_line(7) << " / " << run.report_line(9);
}

// One conference of seven directories: every kind of listing line, an empty
// description with no counted file, a directory of more than 2 GiB whose byte
// sum is too wide for its field, a listing with LF line ends, a missing and
// an empty listing, and a negative size.
class OneConferenceRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ConfigValues config;
    config.title_include = 'Y';
    config.make_dir_list = 'Y';
    dir_.Write("TRELK.CNF", test_support::ConfigRecordBytes(config));
    dir_.Write("CONF.TKL", "X");
    dir_.Write("CNAMES.TKL", test_support::ConferenceRecordBytes(
                                 ConferenceValues{"MAIN BOARD", "", "", "DIRS1.TXT", "DIRS1.DIR"}));
    dir_.Write("DIRS1.DIR", test_support::DirListFileBytes({
                                {"FILES\\DIR1", "Utilities"},
                                {"FILES\\DIR2", ""},
                                {"FILES\\DIR3", "Big archive"},
                                {"FILES\\DIR4", "Unix lines"},
                                {"GONE\\DIR5", "Missing"},
                                {"FILES\\DIR6", "Empty"},
                                {"FILES\\DIR7", "Credit"},
                            }));
    dir_.Write("DISPLAY/0.1", "numbered description of directory 1\r\n");

    dir_.Write("FILES/DIR1", CrLf(kDir1Lines) + "\x1A" +
                                 CrLf({ListingLine("LATE.ZIP", "999", "01-01-91", "after ^Z")}));
    dir_.Write("FILES/DIR2", CrLf({"  Read this first",
                                   ListingLine("-README.TXT", "2000", "01-01-91", "readme")}));
    std::string big;
    const std::string part = ListingLine("PART.ARJ", "9999999", "01-01-91", "") + "\r\n";
    for (int i = 0; i < 1001; ++i) big += part;
    dir_.Write("FILES/DIR3", big);
    dir_.Write("FILES/DIR4", ListingLine("A.ZIP", "100", "01-15-91", "first") + "\n" +
                                 ListingLine("B.ZIP", "200", "01-15-91", "second") + "\n");
    dir_.MakeDir("GONE");
    dir_.Write("FILES/DIR6", "");
    dir_.Write("FILES/DIR7", CrLf({ListingLine("REFUND.ZIP", "-5000", "01-01-91", "")}));
    ASSERT_NO_FATAL_FAILURE(RunWhole(dir_));
  }

  // Online 42166 + 1 + 1234 + 2345678 bytes in 4 files; deleted 5000 in 1;
  // off-line 123456 in 1.
  const std::vector<std::string> kDir1Lines = {
      "    Utilities for the board",                              // heading: blank first
      ListingLine("PKZIP.EXE", "42166", "07-04-91", "archiver"),  // online
      ListingLine("LIST.COM", "1,234", "12-31-90", "adds 1"),     // reading stops at ","
      ListingLine("ARJ.EXE", "1 234", "02-01-91", "adds 1234"),   // the blank is skipped
      ListingLine("OLD.ZIP", "5000", "DELETEDXY", "gone"),        // DELETED, more text after
      ListingLine("old.zip", "700", "deleted", "small letters"),  // reads 0: not counted
      ListingLine("TAPE.ZIP", "123456", "OFF-LINE", "on tape"),
      ListingLine("zebra.txt", "100", "01-01-91", "z (122)"),
      ListingLine("{BRACE}", "100", "01-01-91", "{ (123)"),
      "BIG.DAT      12345678  01-01-91  eight digits from column 14: adds 2345678",
      ListingLine("NODATE.ZIP", "300", "00-01-91", "date reads 0"),
      "-----------------------------------",
      "%FILES\\OTHER.TKL",
  };

  TempDir dir_;
};

TEST_F(OneConferenceRun, WritesEveryHeaderFileExactly) {
  // Both include lines, mixed counts; "Utilities" (9) gets 34 and 34.
  EXPECT_EQ(Escaped(dir_.Read("FILES/TRELK/DIR1.TKL")),
            Escaped("%DISPLAY\\TITLE\r\n%DISPLAY\\0.1\r\n" +
                    HeaderBox(34, "Utilities", 34, Num(12, "4") + Num(12, "1") + Num(12, "1"),
                              Num(4, "2,389,079") + Num(6, "123,456") + Num(8, "5,000"))));
  // No numbered file 0.2; an empty description is 38 + 39 fill; all zero.
  EXPECT_EQ(Escaped(dir_.Read("FILES/TRELK/DIR2.TKL")),
            Escaped("%DISPLAY\\TITLE\r\n" + HeaderBox(38, "", 39, ZeroFields(), ZeroFields())));
  // 1001 files of 9999999 bytes: 10,009,998,999 needs 14 positions, so the
  // field grows by its "%" and one digit and the line is 2 characters longer.
  EXPECT_EQ(Escaped(dir_.Read("FILES/TRELK/DIR3.TKL")),
            Escaped("%DISPLAY\\TITLE\r\n" +
                    HeaderBox(32, "Big archive", 34, Num(8, "1,001") + Num(12, "0") + Num(12, "0"),
                              Num(0, "%10,009,998,999") + Num(12, "0") + Num(12, "0"))));
  // LF line ends: one line, one file of 100 bytes.
  EXPECT_EQ(Escaped(dir_.Read("FILES/TRELK/DIR4.TKL")),
            Escaped("%DISPLAY\\TITLE\r\n" +
                    HeaderBox(33, "Unix lines", 34, Num(12, "1") + Num(12, "0") + Num(12, "0"),
                              Num(10, "100") + Num(12, "0") + Num(12, "0"))));
}

TEST_F(OneConferenceRun, MissingAndEmptyListingsGetOnlyTheirSubdirectory) {
  EXPECT_TRUE(dir_.Exists("GONE/TRELK"));
  EXPECT_FALSE(dir_.Exists("GONE/TRELK/DIR5.TKL"));
  EXPECT_FALSE(dir_.Exists("FILES/TRELK/DIR6.TKL"));
  EXPECT_EQ(dir_.Read("FILES/DIR6"), "");
  EXPECT_FALSE(dir_.Exists("FILES/DIR6.BAK"));
}

TEST_F(OneConferenceRun, SummaryLinesAndRunningTotals) {
  // Directories 5 and 6 get no line. Kilobytes, rounded toward minus
  // infinity: 2389079 / 1024 = 2333, 0, 10009998999 / 1024 = 9775389 (past
  // the 32-bit range in bytes), 100 / 1024 = 0, -5000 / 1024 = -5; 9777717
  // in all, over 4 + 0 + 1001 + 1 + 1 = 1007 files.
  const std::string tail = CrLf({
      "@X1D   1) Utilities" + Blanks(25) + "@X17" + Blanks(6) + "    4" + Blanks(9) + Blanks(4) +
          "2,389,079 ",
      "@X1D   2) " + Blanks(34) + "@X17" + Blanks(6) + "    0" + Blanks(9) + Blanks(12) + "0 ",
      "@X1D   3) Big archive" + Blanks(23) + "@X17" + Blanks(6) + " 1001" + Blanks(9) +
          "%10,009,998,999 ",
      "@X1D   4) Unix lines" + Blanks(24) + "@X17" + Blanks(6) + "    1" + Blanks(9) + Blanks(10) +
          "100 ",
      "@X1D   7) Credit" + Blanks(28) + "@X17" + Blanks(6) + "    1" + Blanks(9) + Blanks(7) +
          "-5,000 ",
      "",
      "@X1D  Total Files and Bytes             @X17" + Blanks(10) + " 1007" + Blanks(9) +
          Blanks(4) + "9,777,717 K",
  });
  const std::string dir_list = dir_.Read("DIRS1.TXT");
  EXPECT_TRUE(EndsWith(dir_list, tail)) << Escaped(dir_list);
}

TEST_F(OneConferenceRun, ListingsGetTheirIncludeLineAndBackup) {
  std::vector<std::string> kept(kDir1Lines.begin() + 1, kDir1Lines.end());
  kept.insert(kept.begin(), "%FILES\\TRELK\\DIR1.TKL");
  EXPECT_EQ(Escaped(dir_.Read("FILES/DIR1")), Escaped(CrLf(kept)));
  EXPECT_EQ(dir_.Read("FILES/DIR1.BAK").substr(0, 29), "    Utilities for the board\r\n");
  // A first line that the tally does not count can still be the first file line.
  EXPECT_EQ(
      dir_.Read("FILES/DIR2"),
      CrLf({"%FILES\\TRELK\\DIR2.TKL", ListingLine("-README.TXT", "2000", "01-01-91", "readme")}));
}

// Conference 1 names FILES\SHARED twice; conference 2 names it again, spelled
// in small letters. Conference 2 also has a HeaderFile left by an earlier run
// whose date and time lie just after this run's start. Conference 3 has no
// directory list file.
class SharedListingRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ConfigValues config;
    config.make_dir_list = 'Y';
    config.make_all_files = 'Y';
    dir_.Write("TRELK.CNF", test_support::ConfigRecordBytes(config));
    dir_.Write("CONF.TKL", "XXX");
    dir_.Write(
        "CNAMES.TKL",
        test_support::ConferenceRecordBytes({"MAIN BOARD", "", "", "DIRS1.TXT", "DIRS1.DIR"}) +
            test_support::ConferenceRecordBytes({"SALES", "", "", "DIRS2.TXT", "DIRS2.DIR"}) +
            test_support::ConferenceRecordBytes({"GHOST", "", "", "DIRS3.TXT", "NONE.DIR"}));
    dir_.Write("DIRS1.DIR", test_support::DirListFileBytes({{"FILES\\SHARED", "Shared files"},
                                                            {"FILES\\SHARED", "Shared again"}}));
    dir_.Write("DIRS2.DIR", test_support::DirListFileBytes({{"files\\shared", "Sales copy"},
                                                            {"C:\\FILES\\OWN", "Sales own"},
                                                            {"FILES\\OLDHDR", "Old header"}}));
    dir_.Write("FILES/SHARED", CrLf({kSharedLine}));
    dir_.Write("FILES/OWN", CrLf({ListingLine("OWN.ZIP", "5000", "03-03-93", "own"),
                                  ListingLine("GONE.ZIP", "700", "DELETED", "")}));
    dir_.Write("FILES/OLDHDR", CrLf({ListingLine("OLD.ZIP", "2048", "03-03-93", "old")}));
    dir_.Write("FILES/TRELK/OLDHDR.TKL", "header of an earlier run\r\n");
    // 21:05:10 on the run's day: one second after the run started.
    PosixDisk disk;
    ASSERT_EQ(
        disk.SetModificationTime(dir_.Path("FILES/TRELK/OLDHDR.TKL"), TestDaySeconds(21, 5, 10)),
        0);
    DriveMap drives;
    drives.Set('C', dir_.path());
    ASSERT_NO_FATAL_FAILURE(RunWhole(dir_, drives));
  }

  const std::string kSharedLine = ListingLine("SHARED.ZIP", "3000", "02-02-92", "shared");
  TempDir dir_;
};

TEST_F(SharedListingRun, LaterConferenceFindsTheHeaderWrittenByThisRun) {
  // Written twice by conference 1 (never tested there), not by conference 2:
  // the last description is conference 1's second one.
  const std::string one = Num(12, "1");
  const std::string zero = Num(12, "0");
  EXPECT_EQ(
      Escaped(dir_.Read("FILES/TRELK/SHARED.TKL")),
      Escaped(HeaderBox(32, "Shared again", 33, one + zero + zero, Num(8, "3,000") + zero + zero)));
  // The header of the earlier run counts as old and is rewritten.
  EXPECT_EQ(
      Escaped(dir_.Read("FILES/TRELK/OLDHDR.TKL")),
      Escaped(HeaderBox(33, "Old header", 34, one + zero + zero, Num(8, "2,048") + zero + zero)));
  EXPECT_EQ(dir_.Read("FILES/OLDHDR"),
            CrLf({"%FILES\\TRELK\\OLDHDR.TKL", ListingLine("OLD.ZIP", "2048", "03-03-93", "old")}));
  // Rewritten once; the second time the include line was already there.
  EXPECT_EQ(dir_.Read("FILES/SHARED"), CrLf({"%FILES\\TRELK\\SHARED.TKL", kSharedLine}));
  EXPECT_EQ(dir_.Read("FILES/SHARED.BAK"), CrLf({kSharedLine}));
}

TEST_F(SharedListingRun, MasterListingHoldsTheSharedListingOnlyFromConferenceOne) {
  const std::string all = dir_.Read("ALLFILES.TXT");
  // The index: one line per directory handled in full, page numbers running
  // on from conference to conference; no line for "Sales copy".
  const std::string index = CrLf({
      "     Directory" + Blanks(45) + "Page",
      "",
      "Shared files" + Dots(48) + " 1",
      "Shared again" + Dots(48) + " 2",
      " ",
      "      ******SALES Conference *****",
      "",
      "Sales own" + Dots(51) + " 3",
      "Old header" + Dots(50) + " 4",
  });
  EXPECT_EQ(Escaped(all.substr(0, index.size())), Escaped(index));
  EXPECT_EQ(Occurrences(all, kSharedLine + "\r\n"), 2u);
  EXPECT_EQ(Occurrences(all, "Sales copy"), 0u);
  EXPECT_EQ(Occurrences(all, "Sales own (SALES conference)"), 1u);
  EXPECT_EQ(Occurrences(all, "Shared files" + Rep(1, 196)), 1u);  // banners: no conference name
  // A conference without its directory list file leaves no trace.
  EXPECT_EQ(Occurrences(all, "GHOST"), 0u);
  EXPECT_FALSE(dir_.Exists("DIRS3.TXT"));
}

TEST_F(SharedListingRun, FreshDirectoryIsSummedUpButNotTotalled) {
  // "Sales copy" is tallied and listed, but adds nothing to the totals:
  // 1 + 1 files, 5000 / 1024 = 4 plus 2048 / 1024 = 2 kilobytes.
  const std::string tail = CrLf({
      "@X1D   1) Sales copy" + Blanks(24) + "@X17" + Blanks(6) + "    1" + Blanks(9) + Blanks(8) +
          "3,000 ",
      "@X1D   2) Sales own" + Blanks(25) + "@X17" + Blanks(6) + "    1" + Blanks(9) + Blanks(8) +
          "5,000 ",
      "@X1D   3) Old header" + Blanks(24) + "@X17" + Blanks(6) + "    1" + Blanks(9) + Blanks(8) +
          "2,048 ",
      "",
      "@X1D  Total Files and Bytes             ",
      "@X1D  For this conference only:        @X17" + Blanks(10) + "    2" + Blanks(9) +
          Blanks(12) + "6 K",
  });
  const std::string dir_list = dir_.Read("DIRS2.TXT");
  EXPECT_TRUE(EndsWith(dir_list, tail)) << Escaped(dir_list);
  // Conference 1 counts its directory twice: 2 files, 2 + 2 kilobytes.
  EXPECT_TRUE(EndsWith(dir_.Read("DIRS1.TXT"), "\r\n@X1D  Total Files and Bytes             @X17" +
                                                   Blanks(10) + "    2" + Blanks(9) + Blanks(12) +
                                                   "4 K\r\n"));
}

// Two conferences with upload listings: conference 2 names conference 1's
// recent uploads again and a private upload listing that is missing.
// KeepBackups is "N".
class UploadRun : public ::testing::TestWithParam<char> {
 protected:
  void SetUp() override {
    ConfigValues config;
    config.make_bulletin = 'Y';
    config.make_dir_list = GetParam();
    config.make_all_files = 'Y';
    config.recent_uploads = 'Y';
    config.private_uploads = ' ';  // on unless "N"
    config.keep_backups = 'N';
    dir_.Write("TRELK.CNF", test_support::ConfigRecordBytes(config));
    dir_.Write("CONF.TKL", "XX");
    dir_.Write("CNAMES.TKL",
               test_support::ConferenceRecordBytes({"MAIN BOARD", "UPLOADS\\RECENT",
                                                    "UPLOADS\\PRIVATE", "DIRS1.TXT", "DIRS1.DIR"}) +
                   test_support::ConferenceRecordBytes(
                       {"SALES", "UPLOADS\\RECENT", "UPLOADS\\NOPRIV", "DIRS2.TXT", "DIRS2.DIR"}));
    dir_.Write("DIRS1.DIR",
               test_support::DirListFileBytes({{"FILES\\DIR1", "Files"}, {"FILES\\DIR2", "Kept"}}));
    dir_.Write("DIRS2.DIR", "");  // no directories of its own
    dir_.Write("DISPLAY/0.1000", "about the uploads\r\n");
    dir_.Write("FILES/DIR1", CrLf({ListingLine("ONE.ZIP", "1024", "01-01-91", "one")}));
    // Already carries its include line: no new backup, the old one stays.
    dir_.Write("FILES/DIR2", CrLf({"%FILES\\TRELK\\DIR2.TKL",
                                   ListingLine("TWO.ZIP", "3072", "01-01-91", "two")}));
    dir_.Write("FILES/DIR2.BAK", "older backup\r\n");
    dir_.Write("UPLOADS/RECENT", CrLf({ListingLine("NEW.ZIP", "4096", "12-01-93", "new")}));
    dir_.Write("UPLOADS/PRIVATE", CrLf({ListingLine("SECRET.ZIP", "9999999", "12-01-93", "")}));
    ASSERT_NO_FATAL_FAILURE(RunWhole(dir_));
  }

  TempDir dir_;
};

TEST_P(UploadRun, UploadHeadersStandBesideTheirListings) {
  const std::string one = Num(12, "1");
  const std::string zero = Num(12, "0");
  // "MAIN BOARD Recent Uploads" and 9 blanks; 25 characters shown, 26 and 26.
  EXPECT_EQ(Escaped(dir_.Read("UPLOADS/RECENT.TKL")),
            Escaped("%DISPLAY\\0.1000\r\n" + HeaderBox(26, "MAIN BOARD Recent Uploads", 26,
                                                       one + zero + zero,
                                                       Num(8, "4,096") + zero + zero)));
  // 26 characters shown, 25 and 26.
  EXPECT_EQ(Escaped(dir_.Read("UPLOADS/PRIVATE.TKL")),
            Escaped(HeaderBox(25, "MAIN BOARD Private Uploads", 26, one + zero + zero,
                              Num(4, "9,999,999") + zero + zero)));
  EXPECT_FALSE(dir_.Exists("UPLOADS/TRELK"));
  EXPECT_FALSE(dir_.Exists("UPLOADS/NOPRIV.TKL"));
  EXPECT_EQ(dir_.Read("UPLOADS/RECENT"),
            CrLf({"%UPLOADS\\RECENT.TKL", ListingLine("NEW.ZIP", "4096", "12-01-93", "new")}));
  EXPECT_EQ(dir_.Read("UPLOADS/PRIVATE"),
            CrLf({"%UPLOADS\\PRIVATE.TKL", ListingLine("SECRET.ZIP", "9999999", "12-01-93", "")}));
}

TEST_P(UploadRun, BackupsOfRewrittenListingsAreDeleted) {
  EXPECT_FALSE(dir_.Exists("FILES/DIR1.BAK"));
  EXPECT_FALSE(dir_.Exists("UPLOADS/RECENT.BAK"));
  EXPECT_FALSE(dir_.Exists("UPLOADS/PRIVATE.BAK"));
  EXPECT_EQ(dir_.Read("FILES/DIR2.BAK"), "older backup\r\n");
}

TEST_P(UploadRun, IndexLinesAndBanners) {
  const std::string all = dir_.Read("ALLFILES.TXT");
  // The private uploads' index line comes before their probe, also for the
  // missing listing of conference 2; conference 2's recent uploads were
  // handled by conference 1 and get none.
  const std::string index = CrLf({
      "     Directory" + Blanks(45) + "Page",
      "",
      "Files" + Dots(55) + " 1",
      "Kept" + Dots(56) + " 2",
      "MAIN BOARD Recent Uploads" + Dots(35) + " 3",
      "MAIN BOARD Private Uploads" + Dots(34) + " 4",
      " ",
      "      ******SALES Conference *****",
      "",
      "SALES Private Uploads" + Dots(39) + " 5",
  });
  EXPECT_EQ(Escaped(all.substr(0, index.size())), Escaped(index));
  EXPECT_EQ(Occurrences(all, Rep(26, 196) + "MAIN BOARD Recent Uploads" + Rep(26, 196)), 1u);
  EXPECT_EQ(Occurrences(all, "MAIN BOARD Private Uploads" + Rep(1, 196)), 0u);  // no banner
  EXPECT_EQ(Occurrences(all, "SECRET.ZIP"), 0u);
  EXPECT_EQ(Occurrences(all, "NEW.ZIP"), 1u);
}

TEST_P(UploadRun, RecentUploadsAreSummedOnlyWithMakeDirList) {
  const std::string recent = "@X1D   3) MAIN BOARD Recent Uploads" + Blanks(9) + "@X17" +
                             Blanks(6) + "    1" + Blanks(9) + Blanks(8) + "4,096 \r\n";
  // DIR1, DIR2 and the recent uploads: 3 files, 1 + 3 + 4 kilobytes; the
  // private uploads are not in the totals.
  const std::string main_lines = "@X1D   1) Files" + Blanks(29) + "@X17" + Blanks(6) + "    1" +
                                 Blanks(9) + Blanks(8) + "1,024 \r\n" + "@X1D   2) Kept" +
                                 Blanks(30) + "@X17" + Blanks(6) + "    1" + Blanks(9) + Blanks(8) +
                                 "3,072 \r\n";
  const std::string main_totals = "\r\n@X1D  Total Files and Bytes             @X17" + Blanks(10) +
                                  "    3" + Blanks(9) + Blanks(12) + "8 K\r\n";
  // Conference 2: its recent uploads (summary number 1) are listed with their
  // counts, but were handled already and add nothing.
  const std::string sales_recent = "@X1D   1) SALES Recent Uploads" + Blanks(14) + "@X17" +
                                   Blanks(6) + "    1" + Blanks(9) + Blanks(8) + "4,096 \r\n";
  const std::string sales_totals = "\r\n@X1D  Total Files and Bytes             @X17" + Blanks(10) +
                                   "    0" + Blanks(9) + Blanks(12) + "0 K\r\n";
  const std::string bulletin = dir_.Read("BULLETIN.TXT");
  if (GetParam() == 'Y') {
    EXPECT_TRUE(EndsWith(dir_.Read("DIRS1.TXT"), main_lines + recent + main_totals));
    EXPECT_TRUE(EndsWith(dir_.Read("DIRS2.TXT"),
                         sales_recent + "\r\n@X1D  Total Files and Bytes             \r\n" +
                             "@X1D  For this conference only:        @X17" + Blanks(10) + "    0" +
                             Blanks(9) + Blanks(12) + "0 K\r\n"));
    EXPECT_NE(bulletin.find(main_lines + recent + main_totals), std::string::npos);
    EXPECT_TRUE(EndsWith(bulletin, sales_recent + sales_totals)) << Escaped(bulletin);
  } else {
    EXPECT_FALSE(dir_.Exists("DIRS1.TXT"));
    EXPECT_NE(bulletin.find(main_lines + main_totals), std::string::npos) << Escaped(bulletin);
    EXPECT_TRUE(EndsWith(bulletin, sales_totals)) << Escaped(bulletin);
    EXPECT_EQ(bulletin.find("Recent Uploads"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(MakeDirList, UploadRun, ::testing::Values('Y', 'N'));

// A "Y" conference's own listing is joined directly from its parts: the
// conference name, which reaches the file names, is never given to a shell.
TEST(ConferenceListingRun, JoinsTheOwnListingOfAConferenceWithAnOddName) {
  TempDir dir;
  ConfigValues config;
  config.make_all_files = 'Y';
  dir.Write("TRELK.CNF", test_support::ConfigRecordBytes(config));
  dir.Write("CONF.TKL", " Y");
  // The first 8 characters "M&M;X $(" give the base name M&M;X.
  dir.Write("CNAMES.TKL",
            test_support::ConferenceRecordBytes({"", "", "", "", ""}) +
                test_support::ConferenceRecordBytes({"M&M;X $(touch", "", "", "", "DIRS2.DIR"}));
  dir.Write("DIRS2.DIR", test_support::DirListFileBytes({{"FILES\\DIR1", "Candy"}}));
  dir.Write("FILES/DIR1", CrLf({ListingLine("SWEET.ZIP", "10", "01-01-91", "")}));
  dir.Write("M&M;X.TKL", "HEAD\r\n");
  dir.Write("M&M;X.END", "END\r\n");
  ASSERT_NO_FATAL_FAILURE(RunWhole(dir));

  const std::string joined = dir.Read("M&M;X.TXT");
  const std::string index =
      "HEAD\r\n" + CrLf({"      Directory" + Blanks(45) + "Page", "", "Candy" + Dots(55) + " 1"});
  EXPECT_EQ(Escaped(joined.substr(0, index.size())), Escaped(index));
  EXPECT_TRUE(EndsWith(joined, " Allfiles listing." + Blanks(35) + " Page : 1 \r\nEND\r\n"))
      << Escaped(joined);
  EXPECT_EQ(Occurrences(joined, "Candy (M&M;X $(touch conference)"), 1u);
  EXPECT_EQ(Occurrences(joined, ListingLine("SWEET.ZIP", "10", "01-01-91", "") + "\r\n"), 1u);
  EXPECT_FALSE(dir.Exists("M&M;X"));
  EXPECT_FALSE(dir.Exists("M&M;X.NDX"));
  EXPECT_EQ(dir.Read("ALLFILES.TXT"), "");  // nothing of it in the MasterListing
}

}  // namespace
}  // namespace trelk
