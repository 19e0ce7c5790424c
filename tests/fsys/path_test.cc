/*
 * Checks how DOS paths become host paths and how disk errors become failure codes. A DriveMap
 * gives each drive letter a host directory, and a FileSystem resolves a path against those drives
 * and its start directory, matching each component on the disk without regard to ASCII case.
 * Readers, writers and helpers open what that lookup finds, so a mistake in it shows up as a wrong
 * file or a wrong code. Most tests work in a temporary tree; those about drive choice build their
 * own map.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "fsys/failure.h"
#include "fsys/file_system.h"
#include "fsys/helpers.h"
#include "fsys/text_reader.h"
#include "fsys/text_writer.h"
#include "support/fsys_board.h"

namespace trelk {
namespace {

using test_support::FailureCodeOf;
using test_support::FailureOf;
using test_support::TempDir;
using test_support::TestBoard;

TEST(DriveMap, TakesLettersOfEitherCaseOnly) {
  DriveMap drives;
  EXPECT_TRUE(drives.Set('d', "/srv/d"));
  EXPECT_FALSE(drives.Set('1', "/srv/1"));
  ASSERT_NE(drives.Find('D'), nullptr);
  EXPECT_EQ(*drives.Find('D'), "/srv/d");
  // Compares pointers: both cases of a letter must lead to the same entry, not to equal copies.
  EXPECT_EQ(drives.Find('d'), drives.Find('D'));
  EXPECT_EQ(drives.Find('E'), nullptr);
  EXPECT_EQ(drives.Find(':'), nullptr);
}

TEST(FileSystem, MapsDosPathsOntoTheHost) {
  TestBoard board;
  const std::string root = board.temp.path();
  board.temp.Write("BBS/FILES/DIR1.LST", "x");
  // The board maps C to the temporary root and starts in its BBS folder, so "C:\" gives the root
  // but "C:" gives BBS. Three ".." from BBS reach the root with the first and stay there, then
  // BBS\FILES leads down again. NEW.TXT is not on the disk and is mapped all the same.
  struct Case {
    const char* dos;
    std::string host;
  } cases[] = {
      {"C:\\BBS\\FILES\\DIR1.LST", root + "/BBS/FILES/DIR1.LST"},
      {"c:\\BBS\\FILES\\DIR1.LST", root + "/BBS/FILES/DIR1.LST"},
      {"C:/BBS/FILES/DIR1.LST", root + "/BBS/FILES/DIR1.LST"},
      {"C:\\BBS\\\\FILES\\.\\DIR1.LST", root + "/BBS/FILES/DIR1.LST"},
      {"C:\\BBS\\FILES\\DIR1.LST   ", root + "/BBS/FILES/DIR1.LST"},
      {"FILES\\DIR1.LST", root + "/BBS/FILES/DIR1.LST"},         // from the start directory
      {"\\BBS\\FILES\\DIR1.LST", root + "/BBS/FILES/DIR1.LST"},  // root of drive C
      {"C:FILES\\DIR1.LST", root + "/BBS/FILES/DIR1.LST"},       // C's current directory
      {"..\\..\\..\\BBS\\FILES", root + "/BBS/FILES"},           // ".." stops at the drive root
      {"C:\\", root},
      {"C:", root + "/BBS"},
      {"NEW.TXT", root + "/BBS/NEW.TXT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(board.fs.HostPath(c.dos), c.host) << c.dos;
  }
}

TEST(FileSystem, FindsEachComponentIgnoringCase) {
  TestBoard board;
  const std::string root = board.temp.path();
  board.temp.Write("BBS/Files/dir1/List.Lst", "x");
  EXPECT_EQ(board.fs.HostPath("C:\\BBS\\FILES\\DIR1\\LIST.LST"), root + "/BBS/Files/dir1/List.Lst");
  EXPECT_EQ(board.fs.HostPath("files\\Dir1\\list.lst"), root + "/BBS/Files/dir1/List.Lst");
  // Only ASCII letters fold: a code page 437 letter is matched as it is.
  board.temp.Write(
      "BBS/\x84"
      "BER.TXT",
      "x");
  // 0x8E is the capital of 0x84 in code page 437, yet it finds no match, so the name comes back as
  // asked. The literal is split because B and E are hex digits and would be taken into the escape.
  EXPECT_EQ(board.fs.HostPath("\x8E"
                              "BER.TXT"),
            root +
                "/BBS/\x8E"
                "BER.TXT");
  // The high byte matches itself and "ber.txt" folds, so the spelling on the disk is returned.
  EXPECT_EQ(board.fs.HostPath("\x84"
                              "ber.txt"),
            root +
                "/BBS/\x84"
                "BER.TXT");
}

// A lookup tells when no file of the name is there in any spelling, also
// after other programs change the directory during the run.
TEST(FileSystem, TellsANameMissingInEverySpelling) {
  TestBoard board;
  board.temp.Write("BBS/FILES/List.Lst", "x");
  // A missing name still gets a host path, so the flag alone tells whether something is there.
  const auto missing = [&](std::string_view dos) {
    bool is_missing = false;
    EXPECT_TRUE(board.fs.FindHostPath(dos, &is_missing).has_value()) << dos;
    return is_missing;
  };
  EXPECT_FALSE(missing("FILES\\List.Lst"));
  EXPECT_FALSE(missing("files\\LIST.LST"));
  EXPECT_FALSE(missing("FILES"));
  EXPECT_TRUE(missing("FILES\\LIST.BAK"));
  EXPECT_TRUE(missing("NOWHERE\\LIST.LST"));  // a directory of the path is missing
  // The ".." cancels the missing folder before it, so only FILES\list.lst decides.
  EXPECT_FALSE(missing("NOWHERE\\..\\FILES\\list.lst"));
  // Made and removed by another program between lookups.
  board.temp.Write("BBS/FILES/list.bak", "y");
  // The same name was just reported missing; an answer kept from that lookup would be wrong now.
  EXPECT_FALSE(missing("FILES\\LIST.BAK"));
  EXPECT_EQ(FileExists(board.fs, "FILES\\LIST.BAK"), Presence::kPresent);
  std::filesystem::remove(board.temp.Path("BBS/FILES/list.bak"));
  EXPECT_TRUE(missing("FILES\\LIST.BAK"));
  EXPECT_EQ(FileExists(board.fs, "FILES\\LIST.BAK"), Presence::kMissing);
  DeleteFile(board.fs, "files\\list.lst");
  EXPECT_FALSE(board.temp.Exists("BBS/FILES/List.Lst"));
}

TEST(FileSystem, KeepsTheCaseOfNamesItCreates) {
  TestBoard board;
  board.temp.MakeDir("BBS/files");
  {
    // TRELK does not exist yet, but the ".." after it takes it out of the path. FILES resolves to
    // the folder "files", while the new file keeps the spelling given here.
    TextWriter out(board.fs, "C:\\BBS\\FILES\\TRELK\\..\\New.Txt", TextWriter::Mode::kCreate);
    out.WriteLine("a");
    out.Close();
  }
  EXPECT_EQ(board.temp.Read("BBS/files/New.Txt"), "a\r\n");
  EXPECT_EQ(MakeDirectory(board.fs, "C:\\BBS\\FILES\\TRELK"), DirectoryMade::kMade);
  EXPECT_TRUE(board.temp.Exists("BBS/files/TRELK"));
  // Found again under another spelling, not made twice.
  EXPECT_EQ(MakeDirectory(board.fs, "files\\trelk"), DirectoryMade::kNotMade);
}

TEST(FileSystem, PrefersTheExactNameAmongCaseVariantsAndDiagnosesThem) {
  TestBoard board;
  const std::string root = board.temp.path();
  board.temp.Write("BBS/dir1/a", "");
  board.temp.Write("BBS/Dir1/a", "");
  board.temp.Write("BBS/DIR1/a", "");
  board.temp.Write("BBS/other", "");

  EXPECT_EQ(board.fs.HostPath("dir1\\A"), root + "/BBS/dir1/a");
  EXPECT_EQ(board.fs.HostPath("Dir1"), root + "/BBS/Dir1");
  // No exact match: the first in byte order ("DIR1" < "Dir1" < "dir1").
  EXPECT_EQ(board.fs.HostPath("diR1"), root + "/BBS/DIR1");

  PathDiagnosis exact = board.fs.Diagnose("C:\\BBS\\dir1\\a");
  EXPECT_EQ(exact.host_path, root + "/BBS/dir1/a");
  EXPECT_TRUE(exact.exists);
  // Only components with rival spellings are listed: BBS and "a" have none, so dir1 stands alone.
  ASSERT_EQ(exact.ambiguous.size(), 1U);
  EXPECT_EQ(exact.ambiguous[0], root + "/BBS/dir1 (also: DIR1 Dir1)");

  PathDiagnosis plain = board.fs.Diagnose("OTHER");
  EXPECT_TRUE(plain.exists);
  EXPECT_TRUE(plain.ambiguous.empty());

  PathDiagnosis missing = board.fs.Diagnose("DIR1\\NOPE\\X");
  EXPECT_FALSE(missing.exists);
  // Once NOPE is not found, the rest of the path is added as it was given.
  EXPECT_EQ(missing.host_path, root + "/BBS/DIR1/NOPE/X");
}

TEST(FileSystem, RootedPathUsesTheDeepestDriveHoldingTheStartDirectory) {
  TempDir temp;
  temp.MakeDir("c/d/work");
  PosixDisk disk;
  DriveMap drives;
  drives.Set('C', temp.Path("c"));
  drives.Set('D', temp.Path("c/d"));
  drives.Set('E', temp.Path("elsewhere"));
  // Both C (c) and D (c/d) hold the start directory c/d/work. D lies deeper, so it is the current
  // drive, with \work as its current directory; C and E fall back to their roots.
  FileSystem fs(disk, drives, temp.Path("c/d/work"));
  EXPECT_EQ(fs.HostPath("\\X.TXT"), temp.Path("c/d/X.TXT"));
  EXPECT_EQ(fs.HostPath("D:X.TXT"), temp.Path("c/d/work/X.TXT"));  // D is current
  EXPECT_EQ(fs.HostPath("C:X.TXT"), temp.Path("c/X.TXT"));         // C is not
  EXPECT_EQ(fs.HostPath("E:X.TXT"), temp.Path("elsewhere/X.TXT"));
  // From D:\work the first ".." reaches c/d and the second stays there, although C's directory
  // lies above it.
  EXPECT_EQ(fs.HostPath("..\\..\\X.TXT"), temp.Path("c/d/X.TXT"));
}

TEST(FileSystem, RelativeDriveDirectoriesStartAtTheStartDirectory) {
  TempDir temp;
  temp.MakeDir("bbs/drive");
  PosixDisk disk;
  DriveMap drives;
  // Relative and with a trailing slash: it is joined to the start directory, and the slash must
  // not double in the host path.
  drives.Set('C', "drive/");
  FileSystem fs(disk, drives, temp.Path("bbs") + "/");
  EXPECT_EQ(fs.start_directory(), temp.Path("bbs"));
  EXPECT_EQ(fs.HostPath("C:\\A"), temp.Path("bbs/drive/A"));
}

TEST(FileSystem, RefusesUnmappedDrivesAndEmptyNames) {
  TestBoard board;
  const std::string unmapped = FailureOf([&] { board.fs.HostPath("D:\\X.TXT"); });
  // The failure text starts with its code, so four characters are enough to compare "68: ".
  EXPECT_EQ(unmapped.substr(0, 4), "68: ") << unmapped;
  EXPECT_NE(unmapped.find("drive D: has no --drive mapping"), std::string::npos) << unmapped;
  EXPECT_EQ(FailureCodeOf([&] { board.fs.HostPath("d:X.TXT"); }), kDeviceUnavailable);
  EXPECT_EQ(FailureCodeOf([&] { board.fs.HostPath(""); }), kBadFileName);
  // Trailing spaces are dropped from a path, so a name of spaces alone is an empty one.
  EXPECT_EQ(FailureCodeOf([&] { board.fs.HostPath("    "); }), kBadFileName);
  EXPECT_EQ(FailureCodeOf([&] { board.fs.Diagnose("Q:\\"); }), kDeviceUnavailable);

  // A rooted path needs a current drive: a mapping that holds the start directory.
  TempDir temp;
  PosixDisk disk;
  DriveMap drives;
  drives.Set('C', temp.Path("c"));
  // The start directory lies outside C's directory, so no drive is current and only paths that
  // name their drive can be mapped.
  FileSystem fs(disk, drives, temp.Path("elsewhere"));
  const std::string rooted = FailureOf([&] { fs.HostPath("\\BBS\\X"); });
  EXPECT_EQ(rooted.substr(0, 4), "68: ") << rooted;
  EXPECT_NE(rooted.find("no --drive mapping holds the start directory"), std::string::npos);
  EXPECT_EQ(fs.HostPath("C:\\BBS\\X"), temp.Path("c/BBS/X"));
}

TEST(FileSystem, FailureCodesTellMissingFileFromMissingPath) {
  TestBoard board;
  board.temp.Write("BBS/FILES/A.TXT", "a");
  // When the last component is missing the code is "file not found"; when a folder before it is
  // missing, "path not found".
  EXPECT_EQ(FailureCodeOf([&] { TextReader in(board.fs, "FILES\\NONE.TXT"); }), kFileNotFound);
  EXPECT_EQ(FailureCodeOf([&] { TextReader in(board.fs, "NODIR\\A.TXT"); }), kPathNotFound);
  // A.TXT is a file used as a folder, which counts as a bad path even though the name exists.
  EXPECT_EQ(FailureCodeOf([&] { TextReader in(board.fs, "FILES\\A.TXT\\B"); }), kPathNotFound);
  EXPECT_EQ(
      FailureCodeOf([&] { TextWriter out(board.fs, "NODIR\\B.TXT", TextWriter::Mode::kCreate); }),
      kPathNotFound);
  // A folder is found by the lookup but cannot be read as text, hence a third code.
  EXPECT_EQ(FailureCodeOf([&] { TextReader in(board.fs, "FILES"); }), kPathFileAccessError);
}

TEST(FileSystem, FailureCarriesDosPathHostPathAndErrno) {
  TestBoard board;
  board.temp.Write("BBS/FILES/A.TXT", "a");
  try {
    TextReader in(board.fs, "files\\none.txt  ");
    // Without this line a reader that opened without a failure would skip the handler and the test
    // would pass.
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), kFileNotFound);
    // The DOS path is kept exactly as given, trailing spaces included, while the host path has
    // them removed and shows the folder as spelled on the disk.
    EXPECT_EQ(failure.dos_path(), "files\\none.txt  ");
    EXPECT_EQ(failure.host_path(), board.temp.Path("BBS/FILES/none.txt"));
    EXPECT_EQ(failure.sys_errno(), ENOENT);
  }
}

TEST(FileSystem, MapsInjectedErrorsToFailureCodes) {
  TestBoard board;
  board.temp.Write("BBS/A.TXT", "a\r\n");
  struct Case {
    int err;
    int code;
  } cases[] = {
      {EACCES, kPermissionDenied}, {EROFS, kPermissionDenied}, {ENOSPC, kDiskFull},
      {EIO, kDeviceIoError},       {EMFILE, kTooManyFiles},    {ENAMETOOLONG, kBadFileName},
  };
  for (const Case& c : cases) {
    // Makes the next open fail with this errno; it is armed anew for each case, and A.TXT itself
    // exists, so the code can only come from the injected error.
    board.disk.ArmOn(DiskOp::kOpen, 1, c.err);
    EXPECT_EQ(FailureCodeOf([&] { TextReader in(board.fs, "A.TXT"); }), c.code) << c.err;
  }
  board.disk.ArmOn(DiskOp::kWrite, 1, ENOSPC);
  // The action covers the writer's whole life, so the failure counts whether it comes out of
  // WriteLine or of Close.
  EXPECT_EQ(FailureCodeOf([&] {
              TextWriter out(board.fs, "B.TXT", TextWriter::Mode::kCreate);
              out.WriteLine("b");
              out.Close();
            }),
            kDiskFull);
}

}  // namespace
}  // namespace trelk
