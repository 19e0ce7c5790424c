// The POSIX disk's sets of syncs: one pool of threads for every set, each
// result in its own place, and a set left unended finished, not dropped.
#include <gtest/gtest.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "fsys/disk.h"
#include "support/temp_dir.h"

namespace trelk::test_support {
namespace {

constexpr int kNoSuchDescriptor = 100000;

struct SyncSet {
  int files;
  int directories;
  std::vector<int> bad_files;        // positions given a descriptor that is not open
  std::vector<int> bad_directories;  // positions given a directory that is not there
};

// Sets of every size around the pool's, one after the other on one disk,
// failures among them: each set's results are its own.
TEST(PosixDiskSyncs, OnePoolSyncsEverySetAndTellsWhichFailed) {
  const std::vector<SyncSet> sets = {
      {1, 0, {}, {}},   {40, 3, {7}, {1}}, {16, 0, {0, 15}, {}},  {0, 2, {}, {0}},
      {100, 5, {}, {}}, {17, 1, {16}, {}}, {3, 0, {0, 1, 2}, {}}, {64, 4, {}, {}},
  };
  TempDir temp;
  PosixDisk disk;
  std::vector<int> open;
  for (int i = 0; i < 100; ++i) {
    int fd = -1;
    ASSERT_EQ(disk.Open(temp.Path("f" + std::to_string(i)), OpenMode::kWriteTruncate, &fd), 0);
    ASSERT_EQ(disk.Write(fd, "data", 4), 0);
    open.push_back(fd);
  }
  for (int j = 0; j < 5; ++j) temp.MakeDir("d" + std::to_string(j));

  for (std::size_t s = 0; s < sets.size(); ++s) {
    const SyncSet& set = sets[s];
    std::vector<int> fds(open.begin(), open.begin() + set.files);
    for (const int i : set.bad_files) fds[static_cast<std::size_t>(i)] = kNoSuchDescriptor;
    std::vector<std::string> directories;
    for (int j = 0; j < set.directories; ++j)
      directories.push_back(temp.Path("d" + std::to_string(j)));
    for (const int j : set.bad_directories) {
      directories[static_cast<std::size_t>(j)] = temp.Path("missing");
    }
    std::vector<int> errors = {12345};
    disk.BeginSyncs(fds, directories);
    disk.EndSyncs(&errors);
    ASSERT_EQ(errors.size(), fds.size() + directories.size()) << "set " << s;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      const bool bad = fds[i] == kNoSuchDescriptor;
      EXPECT_EQ(errors[i], bad ? EBADF : 0) << "set " << s << " file " << i;
    }
    for (std::size_t j = 0; j < directories.size(); ++j) {
      const bool bad = directories[j] == temp.Path("missing");
      EXPECT_EQ(errors[fds.size() + j], bad ? ENOENT : 0) << "set " << s << " directory " << j;
    }
    EXPECT_LE(disk.sync_threads(), std::size_t{16}) << "set " << s;
  }
  // The pool grew to the largest set's need once, not a pool per set.
  EXPECT_EQ(disk.sync_threads(), std::size_t{16});
  std::vector<int> errors = {1};
  disk.EndSyncs(&errors);  // none begun
  EXPECT_TRUE(errors.empty());
  for (const int fd : open) EXPECT_EQ(disk.Close(fd), 0);
}

// No threads for a disk that never syncs a set, and no more than the first
// set has files.
TEST(PosixDiskSyncs, ThreadsAreMadeWhenASetNeedsThem) {
  TempDir temp;
  PosixDisk disk;
  EXPECT_EQ(disk.sync_threads(), std::size_t{0});
  disk.BeginSyncs({});
  std::vector<int> errors;
  disk.EndSyncs(&errors);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(disk.sync_threads(), std::size_t{0});
  int fd = -1;
  ASSERT_EQ(disk.Open(temp.Path("one"), OpenMode::kWriteTruncate, &fd), 0);
  disk.BeginSyncs({fd, fd, fd});
  disk.EndSyncs(&errors);
  EXPECT_EQ(errors, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(disk.sync_threads(), std::size_t{3});
  EXPECT_EQ(disk.Close(fd), 0);
}

// A set begun and never ended, by a new set or by the disk's end, is synced
// whole first: its descriptors are still the caller's to close afterwards,
// and nothing is left running.
TEST(PosixDiskSyncs, ASetLeftUnendedIsFinishedNotDropped) {
  TempDir temp;
  std::vector<int> fds;
  {
    PosixDisk disk;
    for (int i = 0; i < 30; ++i) {
      int fd = -1;
      ASSERT_EQ(disk.Open(temp.Path("g" + std::to_string(i)), OpenMode::kWriteTruncate, &fd), 0);
      ASSERT_EQ(disk.Write(fd, "x", 1), 0);
      fds.push_back(fd);
    }
    disk.BeginSyncs(fds, {temp.path()});
    disk.BeginSyncs({fds[0], kNoSuchDescriptor});  // the set before ends first
    std::vector<int> errors;
    disk.EndSyncs(&errors);
    EXPECT_EQ(errors, (std::vector<int>{0, EBADF}));
    disk.BeginSyncs(fds, {temp.path()});  // left for the disk's end
  }
  PosixDisk disk;
  for (const int fd : fds) EXPECT_EQ(disk.Close(fd), 0);
}

bool InMemory(const std::string& folder) {
  struct statfs fs {};
  return ::statfs(folder.c_str(), &fs) == 0 &&
         static_cast<unsigned long>(fs.f_type) == 0x01021994UL;  // tmpfs
}

// A set whose folders are all kept in memory is synced on the caller's
// thread, each result in its place; one with a folder on a disk still goes
// to the pool.
TEST(PosixDiskSyncs, ASetKeptInMemoryIsSyncedByTheCaller) {
  if (!InMemory("/dev/shm")) GTEST_SKIP() << "no tmpfs at /dev/shm";
  std::string pattern = "/dev/shm/trelk-test-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string shm = pattern;
  TempDir temp;
  {
    PosixDisk disk;
    std::vector<int> fds;
    for (int i = 0; i < 20; ++i) {
      int fd = -1;
      ASSERT_EQ(disk.Open(shm + "/f" + std::to_string(i), OpenMode::kWriteTruncate, &fd), 0);
      ASSERT_EQ(disk.Write(fd, "x", 1), 0);
      fds.push_back(fd);
    }
    std::vector<int> set = fds;
    set[3] = kNoSuchDescriptor;
    disk.BeginSyncs(set, {shm});
    std::vector<int> errors;
    disk.EndSyncs(&errors);
    std::vector<int> expected(21, 0);
    expected[3] = EBADF;
    EXPECT_EQ(errors, expected);
    EXPECT_EQ(disk.sync_threads(), std::size_t{0});
    if (!InMemory(temp.path())) {
      disk.BeginSyncs(fds, {shm, temp.path()});
      disk.EndSyncs(&errors);
      EXPECT_EQ(errors, std::vector<int>(22, 0));
      EXPECT_GT(disk.sync_threads(), std::size_t{0});
    }
    for (const int fd : fds) EXPECT_EQ(disk.Close(fd), 0);
  }
  std::filesystem::remove_all(shm);
}

}  // namespace
}  // namespace trelk::test_support
