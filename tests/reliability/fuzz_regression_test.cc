// What the fuzz targets found, replayed in the test suites: every input kept
// under fuzz/regressions/<target>/, and the board_run seeds, must run clean.
// Inputs that showed a fault of the system also have a test of their own
// that states the sound behaviour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../../fuzz/board_input.h"
#include "fsys/failure.h"
#include "fsys/file_system.h"
#include "report/listing_line.h"
#include "support/board.h"
#include "support/board_run.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::BoardRun;
using test_support::ConferenceValues;
using test_support::ConfigValues;
using test_support::CrLf;
using test_support::DirValues;
using test_support::ListingLine;
using test_support::ReadHostFile;
using test_support::TempDir;
using namespace std::string_literals;

// The files of a folder of the source tree, in name order.
std::vector<std::string> InputsIn(const std::string& folder) {
  namespace stdfs = std::filesystem;
  std::vector<std::string> files;
  const stdfs::path dir = stdfs::path(TRELK_SOURCE_DIR) / folder;
  std::error_code ec;
  for (const auto& entry : stdfs::directory_iterator(dir, ec)) {
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A run on the board of input ends through the closing screen or the abort
// report, once, leaves no temporary behind and keeps the promises about the
// board's files.
void ExpectCleanBoardRun(const std::string& input, const std::string& name) {
  SCOPED_TRACE(name);
  TempDir dir;
  fuzz::BoardOutcome outcome;
  fuzz::RunInputBoard(dir.path(), input, outcome);
  EXPECT_TRUE(outcome.status == kExitCompleted || outcome.status == kExitAborted)
      << "status " << outcome.status;
  EXPECT_EQ(outcome.output.finishes, 1);
  EXPECT_EQ(outcome.output.failed, outcome.status == kExitAborted);
  EXPECT_EQ(outcome.temporary_left, "");
  for (const std::string& broken : fuzz::BrokenGuarantees(dir.path(), input))
    ADD_FAILURE() << broken;
}

TEST(FuzzRegression, BoardRunInputsRunClean) {
  const std::vector<std::string> seeds = InputsIn("fuzz/corpus/board_run");
  ASSERT_FALSE(seeds.empty()) << "the board_run seeds are missing";
  for (const std::string& file : seeds) ExpectCleanBoardRun(ReadHostFile(file), file);
  for (const std::string& file : InputsIn("fuzz/regressions/board_run")) {
    ExpectCleanBoardRun(ReadHostFile(file), file);
  }
}

// A NUL byte in a stored path (a record field padded with NULs, say) ended
// the name on the host: the backup "UPLOAD.TXT<NUL>.BAK" was UPLOAD.TXT
// itself, so backing up copied the listing onto itself and a run without
// KeepBackups then deleted the "backup", the listing. A NUL before the end
// of a name now names no file (failure code 64 where it must be opened), and
// the listing stays; NULs that only fill the field up are dropped like blanks.
TEST(FuzzRegression, NulInAStoredPathNamesNoOtherFile) {
  TempDir dir;
  PosixDisk disk;
  const FileSystem fs(disk, DriveMap{}, dir.path());
  dir.Write("B.TXT", "kept\r\n");
  // Zero bytes that fill a record field up, like blanks, are no part of it.
  EXPECT_EQ(fs.HostPath("B.TXT\0\0 \0"s), dir.Path("B.TXT"));
  for (const std::string& name : {"B.TXT\0.BAK"s, "B.TXT\0 X"s, "\0B.TXT"s}) {
    try {
      (void)fs.HostPath(name);
      ADD_FAILURE() << test_support::Escaped(name) << " was given a host path";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), kBadFileName) << test_support::Escaped(name);
    }
  }

  const std::string listing = CrLf({"  Uploads", ListingLine("NEW.ZIP", "1000", "03-01-94", "New"),
                                    ListingLine("MORE.ZIP", "2000", "03-02-94", "More")});
  for (const bool in_directory_list : {false, true}) {
    for (const char keep_backups : {'N', 'Y'}) {
      SCOPED_TRACE(std::string(in_directory_list ? "directory list" : "upload path") +
                   ", KeepBackups " + keep_backups);
      TempDir board;
      ConfigValues config;
      config.recent_uploads = 'Y';
      config.make_all_files = 'Y';
      config.keep_backups = keep_backups;
      board.Write("BBS/TRELK.CNF", test_support::ConfigRecordBytes(config));
      const std::string nul_path = "C:\\FILES\\UPLOAD.TXT\0"s;
      ConferenceValues conference{"Main Board", in_directory_list ? "" : nul_path, "",
                                  "C:\\BBS\\DIRS1.TXT", "C:\\BBS\\DIRS1.LST"};
      board.Write("BBS/CNAMES.TKL", test_support::ConferenceRecordBytes(conference));
      board.Write("BBS/CONF.TKL", "X");
      board.Write("BBS/DIRS1.LST",
                  test_support::DirListFileBytes(
                      {{in_directory_list ? nul_path : "C:\\FILES\\DIR1.TXT", "Uploads"}}));
      board.Write("FILES/UPLOAD.TXT", listing);
      BoardRun run;
      DriveMap drives;
      drives.Set('C', board.path());
      test_support::BoardDisk board_disk(board.path() + "/BBS");
      FixedClock clock(test_support::TestMoment());
      run.status = RunBoard(RunOptions{drives, ""}, board_disk, clock, run.output, nullptr);
      EXPECT_TRUE(run.status == kExitCompleted || run.status == kExitAborted);
      EXPECT_EQ(board.Read("FILES/UPLOAD.TXT"), listing);
      EXPECT_FALSE(board.Exists("FILES/.UPLOAD.TXT"));
    }
  }
}

// A number out of the double's range was judged by its exponent's sign
// alone: a fraction with hundreds of zeros before its first digit (no
// exponent) read as infinity, a long whole number with a small negative
// exponent as zero. Too large reads as infinity, too small as zero, by the
// number's magnitude (fuzz/regressions/listing_line/ keeps the input found).
TEST(FuzzRegression, NumbersOutOfRangeReadByTheirMagnitude) {
  const std::string zeros(400, '0');
  struct Case {
    std::string field;
    double value;
  } cases[] = {
      {"." + zeros + "1", 0.0},
      {"-0." + zeros + "175", -0.0},
      {"\t 0." + zeros + "1 75", 0.0},
      {"1" + zeros + "e-5", HUGE_VAL},
      {"-1" + zeros + "D-80", -HUGE_VAL},
      {"1" + zeros, HUGE_VAL},
      {"0." + zeros + "1e500", 1e99},
      {"1e-400", 0.0},
      {"1e400", HUGE_VAL},
      {"12.5E3", 12500.0},
  };
  for (const Case& c : cases) {
    const double value = FieldValue(c.field);
    EXPECT_EQ(value, c.value) << c.field.substr(0, 12) << "... (" << c.field.size() << " chars)";
    EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.field.substr(0, 12);
  }
}

}  // namespace
}  // namespace trelk
