// Removing a tree that someone else can change meanwhile: links are
// removed, never followed, and a folder swapped for a link while the
// removal goes through it never leads the removal out of the tree.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "fsys/disk.h"
#include "fsys/failure.h"
#include "fsys/host_file.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::TempDir;
namespace stdfs = std::filesystem;

int OutsideFiles(const TempDir& dir) {
  int files = 0;
  for (const auto& entry : stdfs::recursive_directory_iterator(dir.Path("outside"))) {
    files += entry.is_regular_file() ? 1 : 0;
  }
  return files;
}

void WriteOutside(const TempDir& dir) {
  for (int i = 0; i < 4; ++i) dir.Write("outside/keep" + std::to_string(i), "kept\n");
  dir.Write("outside/deeper/keep", "kept\n");
}

TEST(RemoveTree, LinksAtAnyDepthGoWhatTheyLeadToStays) {
  struct Case {
    const char* name;
    const char* link;    // in the tree
    const char* target;  // in dir
  };
  const Case cases[] = {
      {"a link to a folder at the top", "tree/sub", "outside"},
      {"a link to a folder deep down", "tree/a/b/c/sub", "outside"},
      {"a link to a file", "tree/a/file", "outside/keep0"},
      {"the tree itself a link", "tree", "outside"},
      {"a dangling link", "tree/a/gone", "nowhere"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteOutside(dir);
    if (std::string(c.link) != "tree") dir.Write("tree/a/b/c/page.html", "page\n");
    stdfs::create_directories(stdfs::path(dir.Path(c.link)).parent_path());
    stdfs::create_symlink(dir.Path(c.target), dir.Path(c.link));
    PosixDisk disk;
    RemoveTree(disk, dir.Path("tree"));
    EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(dir.Path("tree"))));
    EXPECT_EQ(OutsideFiles(dir), 5);
  }
  // Nothing there is no error.
  TempDir dir;
  PosixDisk disk;
  EXPECT_NO_THROW(RemoveTree(disk, dir.Path("missing/tree")));
}

// Another process swaps a folder of the tree with a link to a folder
// outside, as fast as it can, while the tree is removed: whichever it finds,
// the removal takes only the tree's own names.
TEST(RemoveTree, AFolderSwappedForALinkDuringTheRemovalIsNeverEntered) {
  int swaps_seen = 0;
  for (int round = 0; round < 150; ++round) {
    TempDir dir;
    WriteOutside(dir);
    for (int i = 0; i < 20; ++i) dir.Write("tree/sub/f" + std::to_string(i), "x\n");
    dir.Write("tree/sub/inner/g", "x\n");
    stdfs::create_symlink(dir.Path("outside"), dir.Path("tree/swap"));
    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
      const std::string a = dir.Path("tree/sub");
      const std::string b = dir.Path("tree/swap");
      while (!stop) {
        if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0) break;
        ++swaps;
      }
    });
    PosixDisk disk;
    try {
      RemoveTree(disk, dir.Path("tree"));
    } catch (const Failure&) {
      // A folder that kept changing under the removal may fail it (EBUSY):
      // never at the cost of a file outside.
    }
    stop = true;
    swapper.join();
    swaps_seen += swaps;
    ASSERT_EQ(OutsideFiles(dir), 5) << "round " << round;
  }
  EXPECT_GT(swaps_seen, 0);
}

}  // namespace
}  // namespace trelk
