// Running the whole system in-process on a board in a temporary directory,
// with a fixed clock so that generated files can be compared byte for byte.
#pragma once

#include <string>
#include <vector>

#include "fsys/clock.h"
#include "fsys/disk.h"
#include "run/run.h"
#include "screen/screen_output.h"
#include "support/temp_dir.h"

namespace trelk::test_support {

// The real disk, with the board directory as the current directory.
class BoardDisk : public PosixDisk {
 public:
  explicit BoardDisk(std::string directory) : directory_(std::move(directory)) {}
  int CurrentDirectory(std::string* host_path) override {
    *host_path = directory_;
    return 0;
  }

 private:
  std::string directory_;
};

// Keeps what the run shows at its end.
class RecordingOutput : public ScreenOutput {
 public:
  void Finish(const std::vector<std::string>& lines, bool run_failed) override {
    finished = true;
    final_lines = lines;
    failed = run_failed;
  }
  bool finished = false;
  bool failed = false;
  std::vector<std::string> final_lines;
};

struct BoardRun {
  int status = -1;
  RecordingOutput output;
  std::string report_line(std::size_t i) const {
    return i < output.final_lines.size() ? output.final_lines[i] : std::string();
  }
};

// 03-07-1994 at 21:05:09.
inline ClockReading TestMoment() { return ClockReading{1994, 3, 7, 21, 5, 9, 0}; }

inline void RunBoardIn(const TempDir& dir, BoardRun& run, const std::string& tail = "",
                       DriveMap drives = {}) {
  BoardDisk disk(dir.path());
  FixedClock clock(TestMoment());
  run.status = RunBoard(RunOptions{drives, tail}, disk, clock, run.output, nullptr);
}

}  // namespace trelk::test_support
