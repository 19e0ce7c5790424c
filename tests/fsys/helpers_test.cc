/*
 * Checks the file helpers on a TestBoard: a test lays out real files with board.temp, calls a
 * helper with DOS names through board.fs, and then looks at the host files again. Disk errors are
 * armed on board.disk, where ArmOn(op, n, err) makes the nth such operation from then on fail with
 * err, so n tells which step of a helper is struck. board.posix sets dates and modes and reads
 * them back. Operation counts are compared as differences, since the board's own count runs on.
 */
#include "fsys/helpers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

#include "fsys/failure.h"
#include "support/fsys_board.h"

namespace trelk {
namespace {

using test_support::FailureCodeOf;
using test_support::TestBoard;

// Seconds since the epoch of a local date and time.
std::int64_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  // struct tm counts years from 1900 and months from 0: June 2023 becomes tm_year 123 and tm_mon
  // 5.
  struct tm local {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // -1 lets mktime find out whether summer time was in force; a fixed 0 would move a summer date
  // by an hour in zones that have it.
  local.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&local));
}

// Call it only for a file that exists, as the result of Stat is not passed on.
FileInfo InfoOf(TestBoard& board, std::string_view relative) {
  FileInfo info;
  board.posix.Stat(board.temp.Path(relative), &info);
  return info;
}

// Positions count from 1 and each delimiter ends a word. In "MAIN BOARD" the blank is character 5,
// so word 2 starts at 6 with length 5. Past the last word the start is one beyond the text, 10 + 1
// = 11, with length 0. Two delimiters side by side enclose an empty word: word 2 of "A  B" starts
// at 3.
TEST(FindWord, FindsTheNthWord) {
  struct Case {
    const char* text;
    const char* delimiter;
    int n;
    int start;
    int length;
  } cases[] = {
      {"MAIN BOARD", " ", 1, 1, 4},
      {"MAIN BOARD", " ", 2, 6, 5},
      {"MAIN BOARD", " ", 3, 11, 0},  // fewer words than n
      {"MAIN BOARD", " ", 255, 11, 0},
      {" MAIN", " ", 1, 1, 0},  // a leading delimiter: the first word is empty
      {" MAIN", " ", 2, 2, 4},
      {"", " ", 1, 1, 0},
      {"", " ", 2, 1, 0},
      {"A  B", " ", 2, 3, 0},  // the empty word between two blanks
      {"A  B", " ", 3, 4, 1},
      {"AB ", " ", 2, 4, 0},              // after a trailing delimiter
      {"MAIN,BOARD TWO", ",;", 2, 6, 9},  // only the first delimiter character counts
      {"MAIN;BOARD", ",;", 1, 1, 10},
  };
  for (const Case& c : cases) {
    const WordSpan span = FindWord(c.text, c.delimiter, c.n);
    EXPECT_EQ(span.start, c.start) << '"' << c.text << "\" n=" << c.n;
    EXPECT_EQ(span.length, c.length) << '"' << c.text << "\" n=" << c.n;
  }
  // An empty delimiter has its own answer, length -1 at start 0, which cannot be confused with an
  // empty or missing word: those have length 0 and a start of at least 1.
  const WordSpan none = FindWord("MAIN BOARD", "", 1);
  EXPECT_EQ(none.length, -1);
  EXPECT_EQ(none.start, 0);
}

// Reads go on until one gives no bytes; a short block does not end the copy. With blocks of 4096,
// the last case has 12289 bytes: three full reads, one of a single byte and an empty one make 5.
TEST(CopyFile, CopiesBytesAndTheSourceDate) {
  const std::int64_t old_time = LocalTime(2001, 2, 3, 4, 5, 6);
  std::string every_byte;
  // All 256 values, so a copy that stopped at NUL or Ctrl-Z, or translated line ends, would show.
  for (int i = 0; i < 256; ++i) every_byte += static_cast<char>(i);
  struct Case {
    const char* name;
    std::string bytes;
    int reads;
  } cases[] = {
      {"empty", "", 1},
      {"one block", std::string(4096, '\xCD'), 2},  // one full read, one empty read
      {"every byte, CR LF and Ctrl-Z untouched", every_byte + "\r\n\x1A" + every_byte, 2},
      {"three blocks and a bit", std::string(3 * 4096 + 1, 'q'), 5},
  };
  for (const Case& c : cases) {
    TestBoard board;
    board.temp.Write("BBS/SRC.LST", c.bytes);
    // In the empty case this old text is the longer one, so a destination that was not truncated
    // would keep some of it.
    board.temp.Write("BBS/DST.BAK", "older and longer than the source");
    // Set after the write, which stamps the file with the present time. The year 2001 cannot be
    // mistaken for the time of the copy.
    board.posix.SetModificationTime(board.temp.Path("BBS/SRC.LST"), old_time);
    const int reads_before = board.disk.count(DiskOp::kRead);
    EXPECT_EQ(CopyFile(board.fs, "src.lst", "DST.BAK"), CopyStatus::kCopied) << c.name;
    EXPECT_EQ(board.disk.count(DiskOp::kRead) - reads_before, c.reads) << c.name;
    EXPECT_TRUE(board.temp.Read("BBS/DST.BAK") == c.bytes) << c.name;
    EXPECT_EQ(InfoOf(board, "BBS/DST.BAK").mtime_seconds, old_time) << c.name;
  }
}

// The source is opened before the destination is touched, so whatever code comes back, an existing
// destination keeps its text and a missing one is not created.
TEST(CopyFile, GivesTheDosCodeOfASourceThatCannotBeOpened) {
  TestBoard board;
  board.temp.Write("BBS/DST.BAK", "keep");
  board.temp.MakeDir("BBS/SUB");
  EXPECT_EQ(CopyFile(board.fs, "MISSING.LST", "DST.BAK"), CopyStatus::kSourceNotFound);
  EXPECT_EQ(CopyFile(board.fs, "NODIR\\MISSING.LST", "DST.BAK"), CopyStatus::kSourcePathNotFound);
  EXPECT_EQ(CopyFile(board.fs, "SUB", "DST.BAK"), CopyStatus::kSourceAccessDenied);  // a directory
  EXPECT_EQ(CopyFile(board.fs, "", "DST.BAK"), CopyStatus::kSourceNotFound);
  board.temp.Write("BBS/SRC.LST", "x");
  // The first open is the source's. The same step gives different codes by errno: EMFILE means no
  // handle is left, EACCES that access is denied.
  board.disk.ArmOn(DiskOp::kOpen, 1, EMFILE);
  EXPECT_EQ(CopyFile(board.fs, "SRC.LST", "DST.BAK"), CopyStatus::kNoHandleLeft);
  board.disk.ArmOn(DiskOp::kOpen, 1, EACCES);
  EXPECT_EQ(CopyFile(board.fs, "SRC.LST", "DST.BAK"), CopyStatus::kSourceAccessDenied);
  EXPECT_EQ(board.temp.Read("BBS/DST.BAK"), "keep");
  EXPECT_FALSE(board.temp.Exists("BBS/NEW.BAK"));
  EXPECT_EQ(CopyFile(board.fs, "MISSING.LST", "NEW.BAK"), CopyStatus::kSourceNotFound);
  EXPECT_FALSE(board.temp.Exists("BBS/NEW.BAK"));
}

// Whatever keeps the destination from being written gives the same kNotWritten: a refused open, a
// missing folder, or a destination that is the source itself.
TEST(CopyFile, GivesMinusOneWhenTheDestinationCannotBeWritten) {
  TestBoard board;
  board.temp.Write("BBS/SRC.LST", std::string(10000, 's'));
  // A read-only destination, as a user without root finds it.
  board.temp.Write("BBS/RO.BAK", "read-only");
  board.posix.SetMode(board.temp.Path("BBS/RO.BAK"), 0444);
  // Root may write to a file of mode 0444, so the mode alone proves nothing there.
  if (::geteuid() != 0) {
    EXPECT_EQ(CopyFile(board.fs, "SRC.LST", "RO.BAK"), CopyStatus::kNotWritten);
    EXPECT_EQ(board.temp.Read("BBS/RO.BAK"), "read-only");
  }
  // The same refusal from the disk, whoever runs the test.
  board.disk.ArmOn(DiskOp::kOpen, 2, EACCES);
  // Opens are counted from the arming: the source takes the first, the destination the second.
  EXPECT_EQ(CopyFile(board.fs, "SRC.LST", "RO.BAK"), CopyStatus::kNotWritten);
  // Shows that the armed refusal was reached, so kNotWritten did not come from an earlier step.
  EXPECT_TRUE(board.disk.fired());
  EXPECT_EQ(board.temp.Read("BBS/RO.BAK"), "read-only");

  EXPECT_EQ(CopyFile(board.fs, "SRC.LST", "NODIR\\X.BAK"), CopyStatus::kNotWritten);
  EXPECT_EQ(CopyFile(board.fs, "SRC.LST", "src.lst"), CopyStatus::kNotWritten);  // onto itself
  // Opening the file for writing would truncate it before the first block was read, so the copy
  // onto itself has to be refused before that; all 10000 bytes must still be there.
  EXPECT_EQ(board.temp.Read("BBS/SRC.LST"), std::string(10000, 's'));
}

// The backup of a listing: the copy's bytes and date, without copying where
// the file system has links; CopyFile's results for a source that cannot be
// opened.
TEST(LinkOrCopyFile, GivesTheSourceBytesAndDateLikeACopy) {
  const std::int64_t old_time = LocalTime(2001, 2, 3, 4, 5, 6);
  struct Case {
    const char* name;
    bool destination_exists;
    bool links;
    bool second_name;  // the destination is the source under a second name
  } cases[] = {
      {"missing destination", false, true, true},
      {"existing destination is copied over", true, true, false},
      {"no links on this file system", false, false, false},
  };
  for (const Case& c : cases) {
    TestBoard board;
    board.temp.Write("BBS/SRC.LST", "line\r\n\x1A after");
    board.posix.SetModificationTime(board.temp.Path("BBS/SRC.LST"), old_time);
    // A hard link cannot be made over an existing name, so this case has to fall back to copying
    // and the two stay separate files.
    if (c.destination_exists) board.temp.Write("BBS/DST.BAK", "older and longer than the source");
    // EPERM is what link gives on a file system without hard links.
    if (!c.links) board.disk.ArmOn(DiskOp::kLink, 1, EPERM);
    EXPECT_EQ(LinkOrCopyFile(board.fs, "src.lst", "DST.BAK"), CopyStatus::kCopied) << c.name;
    EXPECT_EQ(board.temp.Read("BBS/DST.BAK"), "line\r\n\x1A after") << c.name;
    EXPECT_EQ(InfoOf(board, "BBS/DST.BAK").mtime_seconds, old_time) << c.name;
    // kCopied is the result either way; only the files' identity tells a link from a copy.
    EXPECT_EQ(SameFile(board.fs, "SRC.LST", "DST.BAK"), c.second_name) << c.name;
  }

  TestBoard board;
  board.temp.MakeDir("BBS/SUB");
  EXPECT_EQ(LinkOrCopyFile(board.fs, "MISSING.LST", "NEW.BAK"), CopyStatus::kSourceNotFound);
  EXPECT_EQ(LinkOrCopyFile(board.fs, "NODIR\\MISSING.LST", "NEW.BAK"),
            CopyStatus::kSourcePathNotFound);
  EXPECT_EQ(LinkOrCopyFile(board.fs, "SUB", "NEW.BAK"),
            CopyStatus::kSourceAccessDenied);  // a directory
  board.temp.Write("BBS/SRC.LST", "x");
  // Links work here, but the source cannot be opened. The open must come before the link, or the
  // backup would be a second name for a file that cannot be read.
  board.disk.ArmOn(DiskOp::kOpen, 1, EACCES);
  EXPECT_EQ(LinkOrCopyFile(board.fs, "SRC.LST", "NEW.BAK"), CopyStatus::kSourceAccessDenied);
  EXPECT_FALSE(board.temp.Exists("BBS/NEW.BAK"));
}

// The delete and the link or copy together: an old destination in any
// spelling goes first, so the new one is the source under the name as
// written; a name too long to delete is copied over instead.
TEST(DeleteThenLinkOrCopy, ReplacesTheOldDestination) {
  // One character over the 64 that DeleteFile accepts. The old file therefore stays, its name is
  // taken, no link can be made, and linked comes back false.
  const std::string long_name = std::string(61, 'L') + ".BAK";  // 65 characters
  struct Case {
    const char* name;
    std::string old_file;  // under BBS/, "" for none
    std::string destination;
    std::string new_file;
    bool second_name;
  } cases[] = {
      {"missing", "", "DST.BAK", "DST.BAK", true},
      {"old one in other letters", "dst.bak", "DST.BAK", "DST.BAK", true},
      {"too long to delete", long_name, long_name, long_name, false},
  };
  for (const Case& c : cases) {
    TestBoard board;
    board.temp.Write("BBS/SRC.LST", "line\r\n");
    if (!c.old_file.empty()) board.temp.Write("BBS/" + c.old_file, "older and longer");
    bool linked = false;
    EXPECT_EQ(DeleteThenLinkOrCopy(board.fs, "SRC.LST", c.destination, &linked),
              CopyStatus::kCopied)
        << c.name;
    EXPECT_EQ(linked, c.second_name) << c.name;
    EXPECT_EQ(board.temp.Read("BBS/" + c.new_file), "line\r\n") << c.name;
    // Applies to the "dst.bak" case. Without the delete, DST.BAK would find dst.bak in any
    // spelling and the backup would keep the old letters.
    if (c.old_file != c.new_file && !c.old_file.empty()) {
      EXPECT_FALSE(board.temp.Exists("BBS/" + c.old_file)) << c.name;
    }
  }
}

// The caller has the source open already and hands over its host path and FileInfo. If the name
// still leads to that file and no old backup is in the way, the link is made with no open at all;
// otherwise one open is needed. The result is a link in each case.
TEST(DeleteThenLinkOrCopyHeld, LinksTheHeldFileWithoutOpeningItAgain) {
  struct Case {
    const char* name;
    // What happens to the source's name after it was opened: nothing, or
    // another file put in its place.
    bool replaced;
    const char* old_backup;  // under BBS/, "" for none
    int opens;               // made by the backup
  } cases[] = {
      {"the name still leads to the held file", false, "", 0},
      {"another file put in its place", true, "", 1},
      {"an old backup in other letters", false, "dst.bak", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board;
    board.temp.Write("BBS/SRC.LST", "line\r\n");
    if (*c.old_backup != '\0') board.temp.Write(std::string("BBS/") + c.old_backup, "older");
    const std::string source = board.fs.HostPath("SRC.LST");
    // Taken before the name may be given to another file, so in the replaced case it describes a
    // file that SRC.LST no longer leads to.
    const FileInfo held = InfoOf(board, "BBS/SRC.LST");
    if (c.replaced) {
      // A rename brings in a file with another inode. Rewriting SRC.LST in place would keep the
      // inode, and the name would still lead to the held file.
      board.temp.Write("BBS/NEW.LST", "another\r\n");
      ASSERT_EQ(::rename(board.temp.Path("BBS/NEW.LST").c_str(), source.c_str()), 0);
    }
    const int opens = board.disk.count(DiskOp::kOpen);
    bool linked = false;
    std::string backup_host;
    const HeldSource held_source{source, held};
    EXPECT_EQ(DeleteThenLinkOrCopyHeld(board.fs, "SRC.LST", &held_source, "DST.BAK", &linked,
                                       &backup_host),
              CopyStatus::kCopied);
    EXPECT_TRUE(linked);
    EXPECT_EQ(board.disk.count(DiskOp::kOpen) - opens, c.opens);
    // The backup is a second name of the file the name leads to now, as a
    // backup made by name is.
    const FileInfo now = InfoOf(board, "BBS/SRC.LST");
    const FileInfo backup = InfoOf(board, "BBS/DST.BAK");
    EXPECT_EQ(backup.inode, now.inode);
    // The backup's host path is given only when the link was made without an open. In the other
    // two cases it stays empty, and a caller has to find the path itself.
    EXPECT_EQ(backup_host.empty(), c.opens != 0);
    if (!backup_host.empty()) {
      EXPECT_EQ(backup_host, board.temp.Path("BBS/DST.BAK"));
    }
    if (*c.old_backup != '\0') {
      EXPECT_FALSE(board.temp.Exists(std::string("BBS/") + c.old_backup));
    }
  }
}

// Once writing has begun the old destination is already lost, so a failure removes the file
// instead of leaving part of a copy; a refused open, in contrast, leaves the old text alone. The
// 10000 bytes make blocks of 4096, 4096 and 1808, so a second read and a second write do take
// place.
TEST(CopyFile, RemovesThePartialDestinationWhenAReadOrWriteFails) {
  struct Case {
    DiskOp op;
    int n;
    int err;
  } cases[] = {
      {DiskOp::kRead, 2, EIO},      // after one block was written
      {DiskOp::kWrite, 2, ENOSPC},  // the second block falls short
      {DiskOp::kClose, 2, EIO},     // the destination's close
  };
  for (const Case& c : cases) {
    TestBoard board;
    board.temp.Write("BBS/SRC.LST", std::string(10000, 's'));
    board.temp.Write("BBS/DST.BAK", "old");
    board.disk.ArmOn(c.op, c.n, c.err);
    EXPECT_EQ(CopyFile(board.fs, "SRC.LST", "DST.BAK"), CopyStatus::kNotWritten)
        << static_cast<int>(c.op);
    EXPECT_TRUE(board.disk.fired());
    EXPECT_FALSE(board.temp.Exists("BBS/DST.BAK")) << static_cast<int>(c.op);
    EXPECT_EQ(board.temp.Read("BBS/SRC.LST"), std::string(10000, 's'));
  }
}

// DeleteFile returns nothing, so only the files left behind show what it did. The limit is 64
// characters, counted without trailing blanks: name64 with three blanks is 67 long and is still
// deleted, while name65 stays.
TEST(DeleteFile, DeletesFilesAndQuietlyLeavesTheRest) {
  TestBoard board;
  const std::string name64 = std::string(60, 'A') + ".TXT";
  const std::string name65 = std::string(61, 'A') + ".TXT";
  board.temp.Write("BBS/GONE.TXT", "x");
  board.temp.Write("BBS/" + name64, "x");
  board.temp.Write("BBS/" + name65, "x");
  board.temp.MakeDir("BBS/SUB");

  DeleteFile(board.fs, "gone.txt   ");
  DeleteFile(board.fs, name64 + "   ");  // trailing blanks do not count
  DeleteFile(board.fs, name65);          // too long: left alone
  DeleteFile(board.fs, "MISSING.TXT");
  DeleteFile(board.fs, "NODIR\\MISSING.TXT");
  DeleteFile(board.fs, "");
  DeleteFile(board.fs, "SUB");  // a directory is no file
  EXPECT_FALSE(board.temp.Exists("BBS/GONE.TXT"));
  EXPECT_FALSE(board.temp.Exists("BBS/" + name64));
  EXPECT_TRUE(board.temp.Exists("BBS/" + name65));
  EXPECT_TRUE(board.temp.Exists("BBS/SUB"));
}

// Being there means that it can be opened: a folder, and a file whose open is refused with EACCES,
// both count as missing.
TEST(FileExists, IsTrueOnlyForAFileThatCanBeOpened) {
  TestBoard board;
  board.temp.Write("BBS/Files/A.LST", "");
  EXPECT_EQ(FileExists(board.fs, "FILES\\A.LST"), Presence::kPresent);  // empty but there
  EXPECT_EQ(FileExists(board.fs, "C:\\BBS\\FILES\\a.lst  "), Presence::kPresent);
  EXPECT_EQ(FileExists(board.fs, "FILES"), Presence::kMissing);
  EXPECT_EQ(FileExists(board.fs, "FILES\\B.LST"), Presence::kMissing);
  EXPECT_EQ(FileExists(board.fs, "NODIR\\A.LST"), Presence::kMissing);
  EXPECT_EQ(FileExists(board.fs, ""), Presence::kMissing);
  // The same name was found present above, so only the refused open can change the answer.
  board.disk.ArmOn(DiskOp::kOpen, 1, EACCES);
  EXPECT_EQ(FileExists(board.fs, "FILES\\A.LST"), Presence::kMissing);
}

// A drive without a mapping raises a Failure in each helper, even in those that otherwise report
// trouble by a quiet result such as kMissing or -1. CopyFile is tried with the drive on either
// side.
TEST(Helpers, AnUnmappedDriveIsNoMissingFile) {
  TestBoard board;
  board.temp.Write("BBS/A.TXT", "a");
  const std::function<void()> calls[] = {
      [&] { FileExists(board.fs, "D:\\A.TXT"); },
      [&] { DeleteFile(board.fs, "D:\\A.TXT"); },
      [&] { CopyFile(board.fs, "D:\\A.TXT", "B.TXT"); },
      [&] { CopyFile(board.fs, "A.TXT", "D:\\B.TXT"); },
      [&] { FileTime(board.fs, "D:\\A.TXT"); },
      [&] { FileDate(board.fs, "D:\\A.TXT"); },
      [&] { MakeDirectory(board.fs, "D:\\NEW"); },
      [&] { DirectoryExists(board.fs, "D:\\"); },
  };
  for (const auto& call : calls) EXPECT_EQ(FailureCodeOf(call), kDeviceUnavailable);
  // The copy from D: must fail before its destination is created.
  EXPECT_FALSE(board.temp.Exists("BBS/B.TXT"));
}

// DOS keeps seconds halved, so odd ones are rounded down: 37 gives 18 and reads back as 36, 59
// gives 29 and then 58. The second file is one second short of the year 2000; rounding up would
// change its date as well as its time.
TEST(FileTime, GivesTheLocalTimeAtTwoSecondResolution) {
  TestBoard board;
  board.temp.Write("BBS/A.TXT", "a");
  board.temp.Write("BBS/B.TXT", "b");
  board.posix.SetModificationTime(board.temp.Path("BBS/A.TXT"), LocalTime(2023, 6, 14, 10, 15, 37));
  board.posix.SetModificationTime(board.temp.Path("BBS/B.TXT"),
                                  LocalTime(1999, 12, 31, 23, 59, 59));

  const FileClock a = FileTime(board.fs, "A.TXT");
  EXPECT_EQ(a.hours, 10);
  EXPECT_EQ(a.minutes, 15);
  EXPECT_EQ(a.seconds, 36);
  const FileCalendar a_date = FileDate(board.fs, "a.txt");
  EXPECT_EQ(a_date.month, 6);
  EXPECT_EQ(a_date.day, 14);
  EXPECT_EQ(a_date.year, 2023);

  const FileClock b = FileTime(board.fs, "B.TXT");
  EXPECT_EQ(b.hours, 23);
  EXPECT_EQ(b.minutes, 59);
  EXPECT_EQ(b.seconds, 58);
  const FileCalendar b_date = FileDate(board.fs, "B.TXT");
  EXPECT_EQ(b_date.month, 12);
  EXPECT_EQ(b_date.day, 31);
  EXPECT_EQ(b_date.year, 1999);
}

// The -1 stands in the first field, hours or month, so a caller has to test that before using the
// rest.
TEST(FileTime, GivesMinusOneForAFileThatCannotBeOpened) {
  TestBoard board;
  board.temp.MakeDir("BBS/SUB");
  for (const char* name : {"MISSING.TXT", "SUB", ""}) {
    EXPECT_EQ(FileTime(board.fs, name).hours, -1) << name;
    EXPECT_EQ(FileDate(board.fs, name).month, -1) << name;
  }
}

// The parent is found in any spelling, FILES for files, while the new level gets its letters as
// written.
TEST(MakeDirectory, MakesOnlyTheLastLevel) {
  TestBoard board;
  board.temp.MakeDir("BBS/files");
  EXPECT_EQ(MakeDirectory(board.fs, "FILES\\TRELK"), DirectoryMade::kMade);
  EXPECT_TRUE(board.temp.Exists("BBS/files/TRELK"));
  EXPECT_EQ(MakeDirectory(board.fs, "FILES\\TRELK"), DirectoryMade::kNotMade);  // exists
  EXPECT_EQ(MakeDirectory(board.fs, "NODIR\\TRELK"), DirectoryMade::kNotMade);  // parent missing
  EXPECT_FALSE(board.temp.Exists("BBS/NODIR"));
  // A refusal by the disk is kNotMade as well and raises no Failure.
  board.disk.ArmOn(DiskOp::kMakeDirectory, 1, EROFS);
  EXPECT_EQ(MakeDirectory(board.fs, "OTHER"), DirectoryMade::kNotMade);
  EXPECT_EQ(MakeDirectory(board.fs, ""), DirectoryMade::kNotMade);
}

// The current directory belongs to the whole process, so a test made by changing into the folder
// could disturb other code. It is compared after all the calls, the refused one included.
TEST(DirectoryExists, TestsWithoutChangingTheCurrentDirectory) {
  TestBoard board;
  board.temp.Write("BBS/TRELK/A.TKL", "a");
  std::string before;
  ASSERT_EQ(board.posix.CurrentDirectory(&before), 0);
  EXPECT_EQ(DirectoryExists(board.fs, "C:\\BBS\\TRELK"), Presence::kPresent);
  EXPECT_EQ(DirectoryExists(board.fs, "trelk"), Presence::kPresent);
  EXPECT_EQ(DirectoryExists(board.fs, "C:\\"), Presence::kPresent);
  EXPECT_EQ(DirectoryExists(board.fs, "TRELK\\A.TKL"), Presence::kMissing);  // a file
  EXPECT_EQ(DirectoryExists(board.fs, "NONE"), Presence::kMissing);
  EXPECT_EQ(DirectoryExists(board.fs, ""), Presence::kMissing);
  // A folder that exists but may not be entered counts as missing.
  board.disk.ArmOn(DiskOp::kCanEnterDirectory, 1, EACCES);
  EXPECT_EQ(DirectoryExists(board.fs, "TRELK"), Presence::kMissing);
  std::string after;
  ASSERT_EQ(board.posix.CurrentDirectory(&after), 0);
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace trelk
