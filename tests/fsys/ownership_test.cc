#include "fsys/ownership.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace trelk::test_support {
namespace {

FileInfo Owned(std::uint32_t owner, std::uint32_t group, std::uint32_t mode) {
  FileInfo info;
  info.exists = true;
  info.is_regular = true;
  info.owner = owner;
  info.group = group;
  info.mode = mode;
  return info;
}

// A change is asked for only where the file differs; after a change of owner
// or group the bits are set again (the change may have cleared set-id bits).
TEST(Ownership, StepsToAdoptOnlyWhatDiffers) {
  struct Case {
    const char* what;
    FileInfo now;
    FileInfo like;
    bool root;
    OwnershipSteps want;
  };
  const std::vector<Case> cases = {
      {"root, all the same", Owned(5, 6, 0644), Owned(5, 6, 0644), true, {false, false, false}},
      {"root, owner differs", Owned(0, 6, 0644), Owned(5, 6, 0644), true, {true, false, true}},
      {"root, group differs", Owned(5, 0, 0644), Owned(5, 6, 0644), true, {true, false, true}},
      {"root, bits differ", Owned(5, 6, 0600), Owned(5, 6, 0644), true, {false, false, true}},
      {"root, set-id bits differ",
       Owned(5, 6, 0644),
       Owned(5, 6, 02644),
       true,
       {false, false, true}},
      {"user, all the same", Owned(5, 6, 0644), Owned(5, 6, 0644), false, {false, false, false}},
      {"user, another's owner: never given",
       Owned(5, 6, 0644),
       Owned(7, 6, 0644),
       false,
       {false, false, false}},
      {"user, group differs", Owned(5, 6, 0644), Owned(5, 8, 0644), false, {false, true, true}},
      {"user, bits differ", Owned(5, 6, 0644), Owned(5, 6, 0640), false, {false, false, true}},
      {"file-type bits are no permission",
       Owned(5, 6, 0100644),
       Owned(5, 6, 0644),
       true,
       {false, false, false}},
  };
  for (const Case& c : cases) {
    const OwnershipSteps got = StepsToAdopt(c.now, c.like, c.root);
    EXPECT_EQ(got.set_owner, c.want.set_owner) << c.what;
    EXPECT_EQ(got.set_group, c.want.set_group) << c.what;
    EXPECT_EQ(got.set_mode, c.want.set_mode) << c.what;
  }
}

TEST(Ownership, ANewFileNeedsTheFolderOwnerOnlyWhenTheFolderIsAnotherUsersOrGroups) {
  EXPECT_FALSE(NeedsFolderOwner(Owned(0, 0, 0755), 0, 0));
  EXPECT_TRUE(NeedsFolderOwner(Owned(1000, 0, 0755), 0, 0));
  EXPECT_TRUE(NeedsFolderOwner(Owned(0, 1000, 02775), 0, 0));
  EXPECT_TRUE(NeedsFolderOwner(Owned(1000, 1000, 0755), 0, 0));
}

// On the disk: the copy's bits become the original's, whether or not they
// differed, and a file already right stays right.
TEST(Ownership, AdoptGivesTheBitsOnTheDisk) {
  TempDir temp;
  temp.Write("file", "x");
  PosixDisk disk;
  const auto uid = static_cast<std::uint32_t>(::geteuid());
  const auto gid = static_cast<std::uint32_t>(::getegid());
  for (const std::uint32_t mode : {0640U, 0640U, 0604U}) {
    int fd = -1;
    ASSERT_EQ(disk.Open(temp.Path("file"), OpenMode::kReadWrite, &fd), 0);
    EXPECT_EQ(disk.Adopt(fd, Owned(uid, gid, mode)), 0);
    EXPECT_EQ(disk.Close(fd), 0);
    struct stat st {};
    ASSERT_EQ(::stat(temp.Path("file").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777U, mode);
    EXPECT_EQ(st.st_uid, uid);
    EXPECT_EQ(st.st_gid, gid);
  }
}

// Adopting and telling what the file is then gives what a look of its own
// after the adoption would, whether the adoption changed the bits or not.
TEST(Ownership, AdoptAndStatTellsTheFileAsAdopted) {
  TempDir temp;
  temp.Write("file", "12345");
  PosixDisk disk;
  const auto uid = static_cast<std::uint32_t>(::geteuid());
  const auto gid = static_cast<std::uint32_t>(::getegid());
  ASSERT_EQ(::chmod(temp.Path("file").c_str(), 0600), 0);
  for (const std::uint32_t mode : {0600U, 0644U, 0644U, 0640U}) {
    SCOPED_TRACE(mode);
    int fd = -1;
    ASSERT_EQ(disk.Open(temp.Path("file"), OpenMode::kReadWrite, &fd), 0);
    FileInfo told;
    EXPECT_EQ(disk.AdoptAndStat(fd, Owned(uid, gid, mode), &told), 0);
    FileInfo own;
    EXPECT_EQ(disk.StatOpen(fd, &own), 0);
    EXPECT_EQ(disk.Close(fd), 0);
    EXPECT_EQ(told.mode, mode);
    EXPECT_EQ(told.mode, own.mode);
    EXPECT_EQ(told.owner, own.owner);
    EXPECT_EQ(told.group, own.group);
    EXPECT_EQ(told.size, 5);
    EXPECT_EQ(told.inode, own.inode);
    EXPECT_EQ(told.mtime_nanoseconds, own.mtime_nanoseconds);
  }
}

}  // namespace
}  // namespace trelk::test_support
