// Every file-system operation of a whole run, made to fail one at a time:
// the run ends through the abort report with a code of the table (or
// completes, where the operation answers through a result), and every
// listing is its old or its complete new self, every new .BAK a whole copy,
// no temporary left.
//
// In CI a sample of the space runs (on the example board every operation
// with ENOSPC, every TRELK_FAULT_STRIDE-th, default 5, with EIO and EACCES;
// on the built board every second with ENOSPC); TRELK_FAULT_FULL=1 runs
// every operation with every errno on both.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>

#include "support/faulty_disk.h"
#include "support/reliability_harness.h"

namespace trelk {
namespace {

using test_support::BoardLayout;
using test_support::RecordingOutput;
using test_support::RunExpectation;
using test_support::StopCheck;
using test_support::TempDir;
using test_support::Tree;

struct FaultRun {
  int status = -1;
  RecordingOutput output;
  bool fired = false;
  DiskOp op = DiskOp::kOpen;
  std::string path;
  int operations = 0;
};

// One in-process run of the board in root, failing operation n (0: none).
FaultRun RunWithFault(const std::string& root, const BoardLayout& layout, int n, int err) {
  test_support::BoardDisk board(root + "/" + layout.main_directory);
  FaultyDisk disk(board);
  if (n > 0) disk.Arm(n, err);
  FixedClock clock(test_support::TestMoment());
  FaultRun run;
  run.status = RunBoard(RunOptions{layout.Drives(root), ""}, disk, clock, run.output, nullptr);
  run.fired = disk.fired();
  run.op = disk.fired_op();
  run.path = disk.fired_path();
  run.operations = disk.count();
  return run;
}

// Operations whose failure the system may answer through a result (a file
// probed as missing, a deletion or a date left undone) and still complete.
bool AnsweredThroughResult(DiskOp op) {
  switch (op) {
    case DiskOp::kWrite:
    case DiskOp::kRename:
    case DiskOp::kSync:
    case DiskOp::kSyncDirectory:
    case DiskOp::kTruncate:
    case DiskOp::kSeek:
    case DiskOp::kSetMode:
    case DiskOp::kLockFile:
      return false;
    default:
      return true;
  }
}

class FaultSpace {
 public:
  // The board is written into a fresh directory by write_board.
  explicit FaultSpace(const std::function<void(const TempDir&)>& write_board) {
    write_board(pristine_);
    expect_.before = test_support::SnapshotTree(pristine_.path());
    expect_.files = test_support::FindBoardFiles(pristine_.path(), layout_);
    TempDir clean;
    test_support::CopyTree(pristine_.path(), clean.path());
    const FaultRun run = RunWithFault(clean.path(), layout_, 0, 0);
    EXPECT_EQ(run.status, 0) << (run.output.final_lines.size() > 9 ? run.output.final_lines[7]
                                                                   : "");
    operations_ = run.operations;
    expect_.clean = test_support::SnapshotTree(clean.path());
  }

  int operations() const { return operations_; }

  // Runs with operation n failing with err; every broken rule is a test
  // failure. Returns a short outcome for the figures.
  std::string Probe(int n, int err) {
    TempDir work;
    test_support::CopyTree(pristine_.path(), work.path());
    const FaultRun run = RunWithFault(work.path(), layout_, n, err);
    const std::string where = "operation " + std::to_string(n) + " (" + DiskOpName(run.op) + " " +
                              run.path + ") failing with " + std::strerror(err);
    if (!run.fired) {
      ADD_FAILURE() << where << ": never reached (the run took " << run.operations << ")";
      return "not reached";
    }
    StopCheck how;
    std::string outcome;
    if (run.status == kExitAborted) {
      const int code = test_support::ReportedCode(
          run.output.final_lines.empty() ? std::string() : run.output.final_lines.back());
      EXPECT_TRUE(run.output.failed) << where;
      EXPECT_EQ(run.output.final_lines.size(), 10u) << where;
      // Code 0 is the report of a configuration file that cannot be read at
      // all: it is probed before anything else, and probes as missing.
      const bool config_probe = code == 0 && run.path.ends_with("/TRELK.CNF");
      EXPECT_TRUE(test_support::IsTableCode(code) || config_probe) << where << ": code " << code;
      outcome = "abort " + std::to_string(code);
    } else if (run.status == kExitCompleted) {
      EXPECT_FALSE(run.output.failed) << where;
      EXPECT_TRUE(AnsweredThroughResult(run.op)) << where << ": the run completed";
      how.completed = true;
      how.assembled_may_differ = true;
      outcome = std::string("completed after ") + DiskOpName(run.op);
    } else {
      ADD_FAILURE() << where << ": exit status " << run.status;
      return "status " + std::to_string(run.status);
    }
    if (run.op == DiskOp::kRemove && test_support::IsTemporary(run.path)) {
      how.allowed_temporary = std::filesystem::relative(run.path, work.path()).generic_string();
    }
    const Tree after = test_support::SnapshotTree(work.path());
    if (how.completed) {
      for (const auto& [listing, end_file] : expect_.files.assembled) {
        if (test_support::Text(after, listing) != test_support::Text(expect_.clean, listing)) {
          outcome += " (a directory passed over)";
          break;
        }
      }
    }
    for (const std::string& problem : test_support::CheckStoppedRun(expect_, after, how)) {
      ADD_FAILURE() << where << " [" << outcome << "]: " << problem << "\n  report: "
                    << (run.output.final_lines.size() > 7 ? run.output.final_lines[7] : "");
    }
    return outcome;
  }

  // Probes every stride-th operation from first, and prints the figures.
  void Sweep(int err, int first, int stride, const char* label) {
    const auto start = std::chrono::steady_clock::now();
    std::map<std::string, int> outcomes;
    int runs = 0;
    for (int n = first; n <= operations_; n += stride) {
      ++outcomes[Probe(n, err)];
      ++runs;
      if (::testing::Test::HasFailure() && failures_shown_++ > 20) break;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::ostringstream figures;
    figures << label << " " << std::strerror(err) << ": " << runs << " runs of " << operations_
            << " operations (every " << stride << " from " << first << ") in " << seconds << " s;";
    for (const auto& [outcome, count] : outcomes) figures << " " << outcome << " x" << count << ";";
    std::cout << figures.str() << std::endl;
    ::testing::Test::RecordProperty("figures", figures.str());
    EXPECT_GT(runs, 0);
  }

 private:
  TempDir pristine_;
  BoardLayout layout_;
  RunExpectation expect_;
  int operations_ = 0;
  int failures_shown_ = 0;
};

bool FullSpace() { return test_support::EnvNumber("TRELK_FAULT_FULL", 0) != 0; }
int Stride() {
  return FullSpace() ? 1 : static_cast<int>(test_support::EnvNumber("TRELK_FAULT_STRIDE", 5));
}

// The sample board of the examples: three conferences (X, Y and one passed
// over), uploads, include files, all outputs on, backups kept.
const std::string kExampleBoard = std::string(TRELK_SOURCE_DIR) + "/examples/board";

void WriteExampleBoard(const TempDir& dir) { test_support::CopyTree(kExampleBoard, dir.path()); }

void WriteBuiltBoard(const TempDir& dir) { test_support::WriteSampleBoard(dir, true); }
void WriteBuiltBoardWithoutBackups(const TempDir& dir) {
  test_support::WriteSampleBoard(dir, false);
}

class ExampleBoardFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::is_directory(kExampleBoard)) GTEST_SKIP() << "no " << kExampleBoard;
  }
};

TEST_F(ExampleBoardFaults, EveryOperationFailingWithDiskFull) {
  FaultSpace space(WriteExampleBoard);
  std::cout << "a whole run of the example board: " << space.operations() << " operations"
            << std::endl;
  EXPECT_GT(space.operations(), 100);
  space.Sweep(ENOSPC, 1, 1, "example board");
}

TEST_F(ExampleBoardFaults, OperationsFailingWithIoErrorOrPermissionDenied) {
  FaultSpace space(WriteExampleBoard);
  space.Sweep(EIO, 1, Stride(), "example board");
  space.Sweep(EACCES, FullSpace() ? 1 : 3, Stride(), "example board");
}

// The board built here adds what the example lacks: a listing that already
// carries its include line, listings named by two conferences, a stale
// .BAK, a listing of two PageBuffer blocks, blank upload paths, a "Y"
// conference without a directory list file.
TEST(BuiltBoardFaults, OperationsFailingWithDiskFull) {
  FaultSpace space(WriteBuiltBoard);
  std::cout << "a whole run of the built board: " << space.operations() << " operations"
            << std::endl;
  space.Sweep(ENOSPC, 1, FullSpace() ? 1 : 2, "built board");
}

TEST(BuiltBoardFaults, OperationsFailingWithIoErrorOrPermissionDenied) {
  FaultSpace space(WriteBuiltBoard);
  space.Sweep(EIO, FullSpace() ? 1 : 2, Stride(), "built board");
  space.Sweep(EACCES, FullSpace() ? 1 : 4, Stride(), "built board");
}

// Without kept backups the pass deletes each .BAK after its directory.
TEST(BuiltBoardFaults, OperationsFailingWithoutKeptBackups) {
  FaultSpace space(WriteBuiltBoardWithoutBackups);
  space.Sweep(ENOSPC, FullSpace() ? 1 : 5, Stride(), "built board, backups deleted");
  if (FullSpace()) {
    space.Sweep(EIO, 1, 1, "built board, backups deleted");
    space.Sweep(EACCES, 1, 1, "built board, backups deleted");
  }
}

// A directory that is there but cannot be listed: a name in other letters
// cannot be looked up, and the run stops rather than make a second file.
TEST(BuiltBoardFaults, UnlistableDirectoryStopsTheLookup) {
  TempDir dir;
  dir.Write("BBS/GAMES.TXT", "old\r\n");
  test_support::BoardDisk real(dir.Path("BBS"));
  FaultyDisk disk(real);
  FileSystem fs(disk, {}, dir.Path("BBS"));
  EXPECT_EQ(fs.HostPath("GAMES.TXT"), dir.Path("BBS/GAMES.TXT"));
  disk.ArmOn(DiskOp::kListDirectory, 1, EIO);
  try {
    fs.HostPath("Games.TXT");
    ADD_FAILURE() << "looked up without its directory";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), kDeviceIoError);
  }
  EXPECT_EQ(fs.HostPath("Games.TXT"), dir.Path("BBS/GAMES.TXT"));
  // A directory that does not exist yet still takes the name as written.
  EXPECT_EQ(fs.HostPath("NEW\\Games.TXT"), dir.Path("BBS/NEW/Games.TXT"));
}

}  // namespace
}  // namespace trelk
