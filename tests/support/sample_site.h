// The sample board after a run, in a scratch directory, for the tests of
// its web site: C: is the scratch directory, the main directory is BBS.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace trelk::test_support {

inline void CopySampleBoard(const TempDir& dir) {
  std::filesystem::copy(std::string(TRELK_SOURCE_DIR) + "/examples/board", dir.path(),
                        std::filesystem::copy_options::recursive);
}

inline ProgramResult RunBoard(const TempDir& dir) {
  return RunProgram(BuiltProgram("trelk"), {"--quiet", "--drive", "C:=" + dir.path()},
                    dir.Path("BBS"));
}

inline ProgramResult BuildSampleSite(const TempDir& dir, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"--drive", "C:=" + dir.path(), "--site", dir.Path("site")};
  args.insert(args.end(), extra.begin(), extra.end());
  return RunProgram(BuiltProgram("trelk-view"), args, dir.Path("BBS"));
}

// Every file of a folder (by name) and its bytes.
inline std::map<std::string, std::string> FolderFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  if (!std::filesystem::exists(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    files[entry.path().filename().string()] = ReadHostFile(entry.path().string());
  }
  return files;
}

}  // namespace trelk::test_support
