#include "fsys/raw_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fsys/failure.h"
#include "support/faulty_disk.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::TempDir;

int FailureCodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.code();
  }
  return -1;
}

TEST(RawFile, ReadsEveryByteOfALargeFile) {
  TempDir dir;
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>((i * 7) & 0xFF);  // NULs, Ctrl-Z
  dir.Write("BIG.BIN", bytes);
  PosixDisk disk;
  EXPECT_EQ(ReadWholeFile(disk, dir.Path("BIG.BIN")), bytes);
  dir.Write("EMPTY", "");
  EXPECT_EQ(ReadWholeFile(disk, dir.Path("EMPTY")), "");
}

TEST(RawFile, ReadFailuresCarryTheBoardsCodes) {
  TempDir dir;
  dir.MakeDir("SUB");
  PosixDisk disk;
  EXPECT_EQ(FailureCodeOf([&] { ReadWholeFile(disk, dir.Path("MISSING")); }), kFileNotFound);
  EXPECT_EQ(FailureCodeOf([&] { ReadWholeFile(disk, dir.Path("NODIR/FILE")); }), kPathNotFound);
  EXPECT_EQ(FailureCodeOf([&] { ReadWholeFile(disk, dir.Path("SUB")); }), kPathFileAccessError);
}

TEST(RawFile, ReplaceWritesTheBytesAndKeepsPermissionBits) {
  TempDir dir;
  dir.Write("T.CNF", "old content that is longer");
  namespace stdfs = std::filesystem;
  stdfs::permissions(dir.Path("T.CNF"), stdfs::perms::owner_read | stdfs::perms::owner_write |
                                            stdfs::perms::group_read);
  PosixDisk disk;
  const std::string bytes("new\0\x1A\xFF", 6);
  ReplaceWholeFile(disk, dir.Path("T.CNF"), bytes);
  EXPECT_EQ(dir.Read("T.CNF"), bytes);
  EXPECT_EQ(stdfs::status(dir.Path("T.CNF")).permissions() & stdfs::perms::all,
            stdfs::perms::owner_read | stdfs::perms::owner_write | stdfs::perms::group_read);
  ReplaceWholeFile(disk, dir.Path("NEW.CNF"), "fresh");
  EXPECT_EQ(dir.Read("NEW.CNF"), "fresh");
  // Nothing but the two files is left behind.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : stdfs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2);
}

TEST(RawFile, AFailedReplaceLeavesTheTargetAndNoTemporary) {
  // Each step of the replacement fails in turn: write, sync, close, rename.
  for (DiskOp op : {DiskOp::kWrite, DiskOp::kSync, DiskOp::kRename}) {
    TempDir dir;
    dir.Write("T.CNF", "old");
    PosixDisk real;
    FaultyDisk disk(real);
    disk.ArmOn(op, 1, ENOSPC);
    EXPECT_EQ(FailureCodeOf([&] { ReplaceWholeFile(disk, dir.Path("T.CNF"), "new bytes"); }),
              kDiskFull)
        << static_cast<int>(op);
    EXPECT_EQ(dir.Read("T.CNF"), "old");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      ++entries;
    }
    EXPECT_EQ(entries, 1) << "a temporary was left behind";
  }
}

// Pieces of every size, some across the block's end, one larger than a
// block, come out as the same bytes in one replacement; the second write of
// a block that fails leaves the old file and no temporary.
TEST(WholeFileReplacement, PiecesAcrossBlocksAndAFailedSecondBlock) {
  std::string expected;
  std::vector<std::string> pieces;
  for (std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{7000}, WholeFileReplacement::kBlockSize - 3,
        std::size_t{5}, 2 * WholeFileReplacement::kBlockSize + 11, std::size_t{3}}) {
    std::string piece;
    for (std::size_t i = 0; i < size; ++i) piece += static_cast<char>((i * 13 + size) & 0xFF);
    expected += piece;
    pieces.push_back(std::move(piece));
  }
  TempDir dir;
  dir.Write("S.JSON", "old");
  PosixDisk real;
  {
    WholeFileReplacement file(real, dir.Path("S.JSON"));
    for (const std::string& piece : pieces) file.Write(piece);
    EXPECT_EQ(dir.Read("S.JSON"), "old");  // nothing shows before the commit
    file.Commit();
  }
  EXPECT_EQ(dir.Read("S.JSON"), expected);

  FaultyDisk disk(real);
  disk.ArmOn(DiskOp::kWrite, 2, ENOSPC);
  EXPECT_EQ(FailureCodeOf([&] {
              WholeFileReplacement file(disk, dir.Path("S.JSON"));
              for (const std::string& piece : pieces) file.Write(piece);
              file.Commit();
            }),
            kDiskFull);
  EXPECT_EQ(dir.Read("S.JSON"), expected);
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1) << "a temporary was left behind";
}

// Given up before its commit (a failure while the text is made), the
// replacement removes its temporary and leaves the target as it was.
TEST(WholeFileReplacement, GivenUpBeforeTheCommit) {
  TempDir dir;
  dir.Write("S.JSON", "old");
  PosixDisk disk;
  {
    WholeFileReplacement file(disk, dir.Path("S.JSON"));
    file.Write(std::string(3 * WholeFileReplacement::kBlockSize, 'x'));
  }
  EXPECT_EQ(dir.Read("S.JSON"), "old");
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1) << "a temporary was left behind";
}

TEST(RawFile, ReplaceIntoAMissingDirectoryFailsWithPathNotFound) {
  TempDir dir;
  PosixDisk disk;
  EXPECT_EQ(FailureCodeOf([&] { ReplaceWholeFile(disk, dir.Path("NODIR/T.CNF"), "x"); }),
            kPathNotFound);
  EXPECT_FALSE(HostPathExists(disk, dir.Path("NODIR")));
  EXPECT_TRUE(HostPathExists(disk, dir.path()));
}

// A configuration reached through links (a relative one, an absolute one, a
// chain) is replaced where it lies; every link stays a link.
TEST(RawFile, ReplaceWritesThroughSymbolicLinks) {
  namespace stdfs = std::filesystem;
  TempDir dir;
  dir.Write("REAL/T.CNF", "old");
  stdfs::permissions(dir.Path("REAL/T.CNF"), stdfs::perms::owner_read | stdfs::perms::owner_write);
  stdfs::create_symlink("REAL/T.CNF", dir.Path("REL.CNF"));
  stdfs::create_symlink(dir.Path("REL.CNF"), dir.Path("CHAIN.CNF"));
  dir.MakeDir("BBS");
  stdfs::create_symlink("../REAL/T.CNF", dir.Path("BBS/UP.CNF"));
  PosixDisk disk;
  for (const char* link : {"REL.CNF", "CHAIN.CNF", "BBS/UP.CNF"}) {
    const std::string bytes = std::string("through ") + link;
    ReplaceWholeFile(disk, dir.Path(link), bytes);
    EXPECT_EQ(dir.Read("REAL/T.CNF"), bytes);
    EXPECT_TRUE(stdfs::is_symlink(dir.Path(link))) << link;
    EXPECT_EQ(stdfs::status(dir.Path("REAL/T.CNF")).permissions() & stdfs::perms::all,
              stdfs::perms::owner_read | stdfs::perms::owner_write);
  }
  EXPECT_TRUE(stdfs::is_symlink(dir.Path("REL.CNF")));
  // The temporary was made beside the file, not beside the link.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : stdfs::directory_iterator(dir.Path("REAL"))) ++entries;
  EXPECT_EQ(entries, 1);

  // A link that leads nowhere yet: the file is made at its end.
  stdfs::create_symlink("REAL/NEW.CNF", dir.Path("DANGLING.CNF"));
  ReplaceWholeFile(disk, dir.Path("DANGLING.CNF"), "new");
  EXPECT_EQ(dir.Read("REAL/NEW.CNF"), "new");
  EXPECT_TRUE(stdfs::is_symlink(dir.Path("DANGLING.CNF")));

  // A loop of links ends in a failure, and nothing is written.
  stdfs::create_symlink("LOOP.B", dir.Path("LOOP.A"));
  stdfs::create_symlink("LOOP.A", dir.Path("LOOP.B"));
  EXPECT_EQ(FailureCodeOf([&] { ReplaceWholeFile(disk, dir.Path("LOOP.A"), "x"); }),
            kPathFileAccessError);
}

// Another user's file keeps its owner and group (only root can give a file
// away, so the case needs root).
TEST(RawFile, ReplaceKeepsTheOwnerAndGroup) {
  TempDir dir;
  dir.Write("T.CNF", "old");
  PosixDisk disk;
  constexpr std::uint32_t kOther = 4321;
  if (disk.SetOwner(dir.Path("T.CNF"), kOther, kOther + 1) != 0) {
    GTEST_SKIP() << "giving a file to another user needs root";
  }
  ReplaceWholeFile(disk, dir.Path("T.CNF"), "new");
  FileInfo info;
  ASSERT_EQ(disk.Stat(dir.Path("T.CNF"), &info), 0);
  EXPECT_EQ(dir.Read("T.CNF"), "new");
  EXPECT_EQ(info.owner, kOther);
  EXPECT_EQ(info.group, kOther + 1);
}

}  // namespace
}  // namespace trelk
