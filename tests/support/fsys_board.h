// For the fsys tests: a temporary directory mapped as drive C, the start
// directory C:\BBS, and the real disk behind a FaultyDisk.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "fsys/disk.h"
#include "fsys/failure.h"
#include "fsys/file_system.h"
#include "support/faulty_disk.h"
#include "support/temp_dir.h"

namespace trelk::test_support {

inline DriveMap DriveCAt(const TempDir& temp) {
  DriveMap drives;
  drives.Set('C', temp.path());
  return drives;
}

inline std::string MadeDir(const TempDir& temp, std::string_view relative) {
  temp.MakeDir(relative);
  return temp.Path(relative);
}

struct TestBoard {
  TempDir temp;
  PosixDisk posix;
  FaultyDisk disk{posix};
  FileSystem fs{disk, DriveCAt(temp), MadeDir(temp, "BBS")};
};

// The failure thrown by f, as "code: what", or "no failure".
template <typename F>
std::string FailureOf(F&& f) {
  try {
    std::forward<F>(f)();
  } catch (const Failure& failure) {
    return std::to_string(failure.code()) + ": " + failure.what();
  }
  return "no failure";
}

// The failure code thrown by f, or -1 when it returns normally.
template <typename F>
int FailureCodeOf(F&& f) {
  try {
    std::forward<F>(f)();
  } catch (const Failure& failure) {
    return failure.code();
  }
  return -1;
}

}  // namespace trelk::test_support
