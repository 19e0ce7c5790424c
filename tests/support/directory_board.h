// A scratch board for the directory steps: a temporary start directory (also
// mapped as drives D: and E:), the real disk, a screen without output, and the
// run-wide state over them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "directory/pass_context.h"
#include "fsys/clock.h"
#include "fsys/disk.h"
#include "fsys/file_system.h"
#include "screen/status_screen.h"
#include "support/temp_dir.h"

namespace trelk::test_support {

inline DriveMap BoardDrives(const std::string& host_dir) {
  DriveMap drives;
  drives.Set('D', host_dir);
  drives.Set('E', host_dir);
  return drives;
}

class BoardTest : public ::testing::Test {
 protected:
  BoardTest()
      : fs_(disk_, BoardDrives(dir_.path()), dir_.path()),
        screen_(nullptr),
        clock_(ClockReading{}),
        ctx_(fs_, clock_, screen_) {}

  TempDir dir_;
  PosixDisk disk_;
  FileSystem fs_;
  StatusScreen screen_;
  FixedClock clock_;
  PassContext ctx_;
};

// A listing line in the board's layout: the name from column 1, the size
// right-aligned in columns 15 to 21, the status word or date from column 24,
// then two blanks and the description.
inline std::string FileLine(std::string_view name, std::string_view size, std::string_view status,
                            std::string_view description = "") {
  std::string line(name);
  line.resize(14, ' ');
  line.append(7 - size.size(), ' ');
  line += size;
  line += "  ";
  line += status;
  if (!description.empty()) {
    line.resize(31, ' ');
    line += "  ";
    line += description;
  }
  return line;
}

// Whether any row of the screen holds text.
inline bool ScreenShows(const ScreenModel& model, std::string_view text) {
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    if (model.RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace trelk::test_support
