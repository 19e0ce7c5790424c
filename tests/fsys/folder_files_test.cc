/*
 * Checks reading a folder's regular files on real temporary trees through PosixDisk. One test
 * reads a single folder and looks at the names, their order and the sizes; the other takes a list
 * of folders through FolderFilesAhead, whose Next must answer in the order of that list. Names
 * strips a result to its names so that whole lists can be compared.
 */
#include "fsys/folder_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace trelk {
namespace {

std::vector<std::string> Names(const std::vector<FolderFile>& files) {
  std::vector<std::string> names;
  for (const FolderFile& file : files) names.push_back(file.name);
  return names;
}

TEST(FolderFiles, TheRegularFilesOfAFolderInByteOrder) {
  test_support::TempDir dir;
  dir.Write("F/b.zip", "12345");
  dir.Write("F/A.ZIP", "1");
  dir.Write("F/SUB/INNER.ZIP", "x");
  std::filesystem::create_symlink("A.ZIP", dir.Path("F/LINK.ZIP"));
  std::filesystem::create_symlink("NOWHERE", dir.Path("F/DANGLING.ZIP"));
  PosixDisk disk;
  std::vector<FolderFile> files;
  ASSERT_EQ(ReadFolderFiles(disk, dir.Path("F"), &files), 0);
  // Byte order puts capitals before small letters. SUB and the dangling link are left out.
  EXPECT_EQ(Names(files), (std::vector<std::string>{"A.ZIP", "LINK.ZIP", "b.zip"}));
  EXPECT_EQ(files[2].size, 5);
  EXPECT_EQ(files[1].size, 1);  // the file the link leads to
  // files still holds three entries here, so the failing call has to empty it.
  EXPECT_NE(ReadFolderFiles(disk, dir.Path("MISSING"), &files), 0);
  EXPECT_TRUE(files.empty());
}

TEST(FolderFiles, ReadAheadGivesEachFolderInTheOrderAsked) {
  test_support::TempDir dir;
  std::vector<std::string> folders;
  for (int i = 0; i < 3 * static_cast<int>(FolderFilesAhead::kAhead); ++i) {
    dir.Write("F" + std::to_string(i) + "/FILE" + std::to_string(i), "x");
    folders.push_back(dir.Path("F" + std::to_string(i)));
  }
  // A folder that cannot be read must still use up its turn; otherwise each later result would
  // move up by one.
  folders.insert(folders.begin() + 2, dir.Path("MISSING"));
  PosixDisk disk;
  FolderFilesAhead ahead(disk, folders);
  for (const std::string& folder : folders) {
    const std::vector<FolderFile> files = ahead.Next();
    // Skips the slash and one letter: "/F4" gives "4", "/MISSING" gives "ISSING".
    const std::string name = folder.substr(folder.find_last_of('/') + 2);
    if (name == "ISSING") {
      EXPECT_TRUE(files.empty());
    } else {
      EXPECT_EQ(Names(files), std::vector<std::string>{"FILE" + name});
    }
  }
  EXPECT_TRUE(ahead.Next().empty());
}

}  // namespace
}  // namespace trelk
