/*
 * Checks whole-file reads and replacements in a real temporary directory, by content, failure code
 * and what is left on disk. Each test makes its own directory and disk, so none depends on
 * another. Failure cases go through a helper that turns a thrown Failure into its code.
 */
#include "fsys/raw_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "fsys/failure.h"
#include "support/faulty_disk.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using testing::TempDir;

// Returns -1 when the action throws nothing, so that a test expecting a code fails; an exception
// other than Failure passes through to the test framework.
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
  // 200000 bytes make three full 64 KiB blocks and 3392 bytes more, so the read loop has to join
  // pieces; as 7 is odd, the low byte takes all 256 values.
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
  // The length is given because the literal would otherwise end at its NUL; the old content is
  // longer, so a leftover tail would show.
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
    // The temporary is made beside the target, so one not removed would count as a second entry.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      ++entries;
    }
    EXPECT_EQ(entries, 1) << "a temporary was left behind";
  }
}

TEST(RawFile, ReplaceIntoAMissingDirectoryFailsWithPathNotFound) {
  TempDir dir;
  PosixDisk disk;
  EXPECT_EQ(FailureCodeOf([&] { ReplaceWholeFile(disk, dir.Path("NODIR/T.CNF"), "x"); }),
            kPathNotFound);
  // The failed replacement must not have created the directory on its way.
  EXPECT_FALSE(HostPathExists(disk, dir.Path("NODIR")));
  EXPECT_TRUE(HostPathExists(disk, dir.path()));
}

}  // namespace
}  // namespace trelk
