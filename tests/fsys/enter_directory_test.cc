// Whether a directory can be entered, from one look at the host.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "fsys/disk.h"
#include "support/temp_dir.h"

namespace trelk::test_support {
namespace {

TEST(PosixDisk, CanEnterDirectoryTellsWhyNot) {
  TempDir temp;
  temp.MakeDir("dir/sub");
  temp.Write("file", "x");
  std::filesystem::create_directory_symlink(temp.Path("dir"), temp.Path("link"));
  std::filesystem::create_symlink(temp.Path("none"), temp.Path("dangling"));
  struct Case {
    std::string path;
    int want;
  };
  const std::vector<Case> cases = {
      {temp.Path("dir"), 0},
      {temp.Path("dir/sub"), 0},
      {temp.Path("dir/sub/"), 0},
      {temp.Path("link"), 0},  // a link to a directory is followed
      {temp.Path("none"), ENOENT},
      {temp.Path("none/deeper"), ENOENT},
      {temp.Path("dangling"), ENOENT},
      {temp.Path("file"), ENOTDIR},
      {temp.Path("file/below"), ENOTDIR},
      {"", ENOENT},
      {"/", 0},
  };
  PosixDisk disk;
  for (const Case& c : cases) EXPECT_EQ(disk.CanEnterDirectory(c.path), c.want) << c.path;
}

}  // namespace
}  // namespace trelk::test_support
