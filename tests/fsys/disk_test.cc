/*
 * Runs PosixDisk against files in a temporary directory that each test makes for itself. Calls
 * return 0 or an errno value and put their result in an out-parameter, so the tests check both, in
 * places also what the out-parameter holds after a refusal. Descriptors from Open and LockFile
 * belong to the caller, who closes them through the same disk.
 */
#include "fsys/disk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::TempDir;

TEST(PosixDisk, RefusesToOpenADirectoryForReading) {
  TempDir temp;
  temp.MakeDir("sub");
  PosixDisk disk;
  // Starts at 0, a valid descriptor number, so the -1 below proves that a refused Open overwrites
  // it.
  int fd = 0;
  EXPECT_EQ(disk.Open(temp.Path("sub"), OpenMode::kRead, &fd), EISDIR);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(disk.Open(temp.Path("sub"), OpenMode::kWriteTruncate, &fd), EISDIR);
}

// The open file describes itself as Stat describes the name.
TEST(PosixDisk, OpenTellsWhatTheFileOpenedIs) {
  TempDir temp;
  temp.Write("file", "12345");
  PosixDisk disk;
  // A fixed time long past cannot be mistaken for the moment the file was written.
  ASSERT_EQ(disk.SetModificationTime(temp.Path("file"), 1000000000), 0);
  FileInfo named;
  ASSERT_EQ(disk.Stat(temp.Path("file"), &named), 0);
  for (OpenMode mode : {OpenMode::kRead, OpenMode::kReadWrite}) {
    int fd = -1;
    FileInfo opened;
    ASSERT_EQ(disk.Open(temp.Path("file"), mode, &fd, &opened), 0);
    disk.Close(fd);
    EXPECT_TRUE(opened.exists && opened.is_regular);
    EXPECT_EQ(opened.size, 5);
    EXPECT_EQ(opened.mtime_seconds, 1000000000);
    EXPECT_EQ(opened.device, named.device);
    EXPECT_EQ(opened.inode, named.inode);
  }
  // A file created empty is its new self.
  int fd = -1;
  FileInfo created;
  // Truncating keeps the inode but drops the 5 bytes, so a size of 0 shows the description was
  // taken after the truncation.
  ASSERT_EQ(disk.Open(temp.Path("file"), OpenMode::kWriteTruncate, &fd, &created), 0);
  disk.Close(fd);
  EXPECT_EQ(created.size, 0);
  EXPECT_EQ(created.inode, named.inode);
  temp.MakeDir("sub");
  FileInfo directory;
  EXPECT_EQ(disk.Open(temp.Path("sub"), OpenMode::kRead, &fd, &directory), EISDIR);
  EXPECT_FALSE(directory.exists);
}

TEST(PosixDisk, StatsMissingPathsWithoutError) {
  TempDir temp;
  temp.Write("file", "12345");
  PosixDisk disk;
  FileInfo info;
  EXPECT_EQ(disk.Stat(temp.Path("none"), &info), 0);
  EXPECT_FALSE(info.exists);
  // A path that leads through a regular file counts as missing too. Since Stat returns 0 for both,
  // callers must look at exists.
  EXPECT_EQ(disk.Stat(temp.Path("file/below"), &info), 0);
  EXPECT_FALSE(info.exists);
  ASSERT_EQ(disk.Stat(temp.Path("file"), &info), 0);
  EXPECT_TRUE(info.exists && info.is_regular && !info.is_directory);
  EXPECT_EQ(info.size, 5);
  ASSERT_EQ(disk.SetModificationTime(temp.Path("file"), 1000000000), 0);
  ASSERT_EQ(disk.Stat(temp.Path("file"), &info), 0);
  EXPECT_EQ(info.mtime_seconds, 1000000000);
}

TEST(PosixDisk, ExclusiveOpenRefusesAnExistingName) {
  TempDir temp;
  temp.Write("file", "keep");
  PosixDisk disk;
  int fd = -1;
  EXPECT_EQ(disk.Open(temp.Path("file"), OpenMode::kWriteExclusive, &fd), EEXIST);
  // The refusal must come before any truncation, or the old content would be lost.
  EXPECT_EQ(temp.Read("file"), "keep");
}

TEST(PosixDisk, LockFileIsExclusive) {
  TempDir temp;
  PosixDisk disk;
  int first = -1;
  int second = -1;
  ASSERT_EQ(disk.LockFile(temp.Path("run.lock"), &first), 0);
  // The lock is refused even within one process, and at once rather than after a wait. Closing the
  // first descriptor releases it.
  EXPECT_EQ(disk.LockFile(temp.Path("run.lock"), &second), EWOULDBLOCK);
  EXPECT_EQ(second, -1);
  ASSERT_EQ(disk.Close(first), 0);
  ASSERT_EQ(disk.LockFile(temp.Path("run.lock"), &second), 0);
  disk.Close(second);
}

// Each file's result in its own place, whichever thread synced it.
TEST(PosixDisk, SyncsEachFileAndTellsWhichFailed) {
  TempDir temp;
  PosixDisk disk;
  std::vector<int> fds;
  for (int i = 0; i < 40; ++i) {
    int fd = -1;
    ASSERT_EQ(disk.Open(temp.Path("f" + std::to_string(i)), OpenMode::kWriteTruncate, &fd), 0);
    ASSERT_EQ(disk.Write(fd, "data", 4), 0);
    fds.push_back(fd);
  }
  // Only the copy gets the bad descriptor; fds keeps all 40 real ones for closing at the end.
  std::vector<int> bad = fds;
  bad[7] = 100000;  // no such descriptor
  std::vector<int> errors;
  disk.BeginSyncs(bad);
  disk.EndSyncs(&errors);
  ASSERT_EQ(errors.size(), bad.size());
  for (std::size_t i = 0; i < errors.size(); ++i) EXPECT_EQ(errors[i], i == 7 ? EBADF : 0) << i;
  // errors still holds 40 results here, so finding it empty shows that EndSyncs replaces the old
  // content rather than appending.
  disk.BeginSyncs({});
  disk.EndSyncs(&errors);
  EXPECT_TRUE(errors.empty());
  disk.EndSyncs(&errors);  // none begun
  EXPECT_TRUE(errors.empty());
  // Syncing leaves the descriptors open, so each Close still succeeds.
  for (const int fd : fds) EXPECT_EQ(disk.Close(fd), 0);
}

TEST(PosixDisk, ListsEntriesWithoutDots) {
  TempDir temp;
  temp.Write("a", "");
  temp.MakeDir("B");
  PosixDisk disk;
  std::vector<std::string> names;
  ASSERT_EQ(disk.ListDirectory(temp.path(), &names), 0);
  // The host lists names in no fixed order; sorted by byte value, "B" comes before "a".
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"B", "a"}));
  EXPECT_EQ(disk.ListDirectory(temp.Path("a"), &names), ENOTDIR);
  EXPECT_EQ(disk.CanEnterDirectory(temp.Path("a")), ENOTDIR);
  EXPECT_EQ(disk.CanEnterDirectory(temp.Path("B")), 0);
}

}  // namespace
}  // namespace trelk
