// What stands at a name the system opens: a file opened for writing never
// follows a symbolic link or waits on a FIFO (what stands there is replaced
// by a new file); a file opened for reading must be a regular file, and a
// FIFO is refused at once; whole-file reads are bounded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "fsys/disk.h"
#include "fsys/failure.h"
#include "fsys/raw_file.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::TempDir;
namespace stdfs = std::filesystem;

// Gives -1 when the action raises no Failure, so a missing failure shows up as a wrong code. Other
// exceptions pass through.
int FailureCodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.code();
  }
  return -1;
}

// For each mode and each kind of entry, the name must end up as a new regular file with the bytes
// written, while whatever a link led to stays as it was.
TEST(HostileNames, WritingReplacesWhatIsNoRegularFileAndFollowsNoLink) {
  const OpenMode modes[] = {OpenMode::kWriteTruncate, OpenMode::kReadWrite};
  for (const OpenMode mode : modes) {
    for (const char* kind : {"link", "dangling link", "fifo"}) {
      SCOPED_TRACE(std::string(kind) +
                   (mode == OpenMode::kReadWrite ? " read-write" : " truncate"));
      TempDir dir;
      dir.Write("target", "outside\n");
      if (std::string(kind) == "link") stdfs::create_symlink(dir.Path("target"), dir.Path("out"));
      if (std::string(kind) == "dangling link") {
        stdfs::create_symlink(dir.Path("nowhere"), dir.Path("out"));
      }
      if (std::string(kind) == "fifo") {
        // Nothing reads from this FIFO, so a plain open for writing would wait for ever; the test
        // returns only if the FIFO is replaced without such a wait.
        ASSERT_EQ(::mkfifo(dir.Path("out").c_str(), 0666), 0);
      }
      PosixDisk disk;
      int fd = -1;
      ASSERT_EQ(disk.Open(dir.Path("out"), mode, &fd), 0);
      ASSERT_EQ(disk.Write(fd, "new\n", 4), 0);
      ASSERT_EQ(disk.Close(fd), 0);
      EXPECT_FALSE(stdfs::is_symlink(dir.Path("out")));
      EXPECT_TRUE(stdfs::is_regular_file(dir.Path("out")));
      EXPECT_EQ(dir.Read("out"), "new\n");
      // Had the link been followed, "new" would stand in target, or the dangling link would have
      // created nowhere.
      EXPECT_EQ(dir.Read("target"), "outside\n");
      EXPECT_FALSE(dir.Exists("nowhere"));
    }
  }
}

TEST(HostileNames, ReadingRefusesAFifoAtOnceAndFollowsLinksToFiles) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0666), 0);
  dir.Write("file", "text");
  stdfs::create_symlink(dir.Path("file"), dir.Path("link"));
  PosixDisk disk;
  int fd = -1;
  // No writer has the FIFO open, so a blocking open for reading would hang here instead of giving
  // kNotRegularFile.
  EXPECT_EQ(disk.Open(dir.Path("fifo"), OpenMode::kRead, &fd), kNotRegularFile);
  EXPECT_EQ(disk.Open("/dev/null", OpenMode::kRead, &fd), kNotRegularFile);
  FileInfo info;
  // Links are followed for reading, and info describes the file reached: 4 is the length of
  // "text", not of the link.
  ASSERT_EQ(disk.Open(dir.Path("link"), OpenMode::kRead, &fd, &info), 0);
  EXPECT_EQ(info.size, 4);
  disk.Close(fd);
  // Reported as the system's own failure, with its reason.
  EXPECT_EQ(FailureCodeForErrno(kNotRegularFile), kPathFileAccessError);
  EXPECT_EQ(ErrnoText(kNotRegularFile), "not a regular file (a FIFO, socket or device)");
  EXPECT_EQ(FailureCodeOf([&] { ReadWholeFile(disk, dir.Path("fifo")); }), kPathFileAccessError);
  // /dev/zero has no end, so the refusal has to come from what kind of file it is, not from
  // reading to its end.
  EXPECT_EQ(FailureCodeOf([&] { ReadWholeFile(disk, "/dev/zero"); }), kPathFileAccessError);
}

// StatEntry describes the name itself and Stat what it leads to. Code that must notice a link in
// place of a real folder needs the first, because Stat reports a plain directory here.
TEST(HostileNames, StatEntryTellsALinkFromItsTarget) {
  TempDir dir;
  dir.MakeDir("real");
  stdfs::create_symlink(dir.Path("real"), dir.Path("TRELK"));
  PosixDisk disk;
  FileInfo entry;
  FileInfo target;
  ASSERT_EQ(disk.StatEntry(dir.Path("TRELK"), &entry), 0);
  ASSERT_EQ(disk.Stat(dir.Path("TRELK"), &target), 0);
  EXPECT_TRUE(entry.is_symlink);
  EXPECT_FALSE(target.is_symlink);
  EXPECT_TRUE(target.is_directory);
}

// The bound is inclusive: with a bound of 100, a file of 100 bytes is read whole and one of 101
// raises a Failure.
TEST(HostileNames, WholeFileReadsAreBounded) {
  TempDir dir;
  dir.Write("small", std::string(100, 'a'));
  dir.Write("large", std::string(101, 'a'));
  PosixDisk disk;
  EXPECT_EQ(ReadWholeFile(disk, dir.Path("small"), 100).size(), 100u);
  try {
    ReadWholeFile(disk, dir.Path("large"), 100);
    // Reached only when no Failure was raised; without it, reading the large file would let the
    // test pass.
    ADD_FAILURE() << "a file over the bound was read";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), kPathFileAccessError);
    // The message has to give the file's actual size, so that a user can see why it was refused.
    EXPECT_NE(failure.message().find("101 bytes"), std::string::npos) << failure.message();
  }
}

}  // namespace
}  // namespace trelk
