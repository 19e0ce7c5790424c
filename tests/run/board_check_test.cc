// The sample board of examples/board: it is what examples/make_board.py
// makes, a quiet run on it prints nothing and makes every output, and
// trelk --check finds it sound, finds each fault put into it, and touches
// nothing.
#include "run/board_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/board_run.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

// A copy of the sample board in a scratch directory; C: is its top.
class SampleBoard : public ::testing::Test {
 protected:
  // Copying a directory onto the existing scratch directory puts the contents of examples/board
  // directly under it, so BBS and FILES stand at the top of C:. Tests may spoil this copy without
  // touching the source tree. The assertion is fatal, and GoogleTest skips a test's body when
  // SetUp fails that way.
  void SetUp() override {
    fs::copy(fs::path(TRELK_SOURCE_DIR) / "examples" / "board", dir.path(),
             fs::copy_options::recursive);
    ASSERT_TRUE(dir.Exists("BBS/TRELK.CNF"));
  }
  std::vector<std::string> Drives() const { return {"--drive", "C:=" + dir.path()}; }
  test_support::ProgramResult Trelk(std::vector<std::string> args) const {
    // The mapping goes in front of the test's own arguments, and the program runs with BBS as its
    // working directory. The arguments are taken by value because they are extended here.
    const std::vector<std::string> drives = Drives();
    args.insert(args.begin(), drives.begin(), drives.end());
    return test_support::RunProgram(test_support::BuiltProgram("trelk"), args, dir.Path("BBS"));
  }
  std::vector<std::string> Check(bool map_drive = true) const {
    DriveMap drives;
    if (map_drive) drives.Set('C', dir.path());
    test_support::BoardDisk disk(dir.Path("BBS"));
    return CheckBoard(RunOptions{drives, ""}, disk);
  }

  // GoogleTest builds a new fixture object for each test, so faults put into this board do not
  // reach the next test.
  TempDir dir;
};

// Every entry under root: its kind, bytes, time and permission bits.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  // Keys are paths relative to root, and the map sorts them, so the unspecified order of the
  // directory walk cannot make two snapshots of the same tree differ. The root directory itself
  // has no entry.
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    // The write time shows a file that was rewritten with the same bytes, which a comparison of
    // contents alone would miss.
    std::string state = std::to_string(entry.last_write_time().time_since_epoch().count()) + " " +
                        std::to_string(static_cast<unsigned>(fs::status(entry).permissions()));
    state +=
        entry.is_directory() ? " dir" : " " + test_support::ReadHostFile(entry.path().string());
    entries[name] = state;
  }
  return entries;
}

TEST(SampleBoardSource, IsWhatTheScriptMakes) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
  TempDir out;
  const std::string script = std::string(TRELK_SOURCE_DIR) + "/examples/make_board.py";
  const auto made =
      test_support::RunProgram("/usr/bin/python3", {script, out.Path("board")}, out.path());
  ASSERT_EQ(made.exit_status, 0) << made.err;
  // Relative names let two trees at different places compare equal. Directories are passed over,
  // so an empty one makes no difference. Escaped bytes keep the printout of a failed comparison
  // readable.
  const auto Contents = [](const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.is_regular_file()) {
        files[fs::relative(entry.path(), root).string()] =
            test_support::Escaped(test_support::ReadHostFile(entry.path().string()));
      }
    }
    return files;
  };
  EXPECT_EQ(Contents(std::string(TRELK_SOURCE_DIR) + "/examples/board"),
            Contents(out.Path("board")))
      << "run python3 examples/make_board.py to rebuild examples/board";
}

// The board's own text shows on a caller's 80-column screen: no line is
// wider once its @X colour codes are taken out (the sources are UTF-8: a
// character is a byte that does not continue a sequence).
TEST(SampleBoardSource, TextLinesFitEightyColumns) {
  const fs::path source = fs::path(TRELK_SOURCE_DIR) / "examples" / "board-src";
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(source)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const std::string text = test_support::ReadHostFile(entry.path().string());
    int line_number = 0;
    for (std::size_t pos = 0, end; pos < text.size(); pos = end + 1) {
      // A last line without a newline is measured too: find then gives npos, min cuts that to the
      // text's size, and the next pos lies past the end and stops the loop.
      end = std::min(text.find('\n', pos), text.size());
      ++line_number;
      const std::string line = text.substr(pos, end - pos);
      int columns = 0;
      for (std::size_t i = 0; i < line.size(); ++i) {
        // The length test must come before the two digits are read. "@X1FHi" counts as 2 columns,
        // while an "@X" without two hexadecimal digits after it counts as ordinary text. The casts
        // matter because std::isxdigit is undefined for negative values, which bytes above 127 can
        // be as plain char.
        if (line.compare(i, 2, "@X") == 0 && i + 4 <= line.size() &&
            std::isxdigit(static_cast<unsigned char>(line[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(line[i + 3]))) {
          // Three here and one from the loop step over the four characters of the code.
          i += 3;
        } else if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) {
          // UTF-8 continuation bytes have 10 as their top bits. In C3 A9, one character, C3 masks
          // to C0 and counts, and A9 masks to 80 and does not.
          ++columns;
        }
      }
      EXPECT_LE(columns, 80) << fs::relative(entry.path(), source).string() << " line "
                             << line_number;
    }
  }
  // With no files the loop above would pass without having measured a line.
  EXPECT_GE(files, 10);
}

TEST_F(SampleBoard, QuietRunPrintsNothingAndMakesEveryOutput) {
  const auto run = Trelk({"--quiet"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  for (const char* made :
       {"BBS/ALLFILES.TXT", "BBS/SUPPORT.TXT", "BBS/BULLETIN.TXT", "BBS/MAINDIRS.TXT",
        "BBS/SUPDIRS.TXT", "FILES/GAMES/TRELK/FILES.LST.TKL", "FILES/GAMES/FILES.LST.BAK",
        "FILES/UTILS/TRELK/FILES.LST.TKL", "FILES/ARCHIVE/TRELK/FILES.LST.TKL",
        "FILES/SUPPORT/TRELK/FILES.LST.TKL", "FILES/UPLOADS/MAIN.UPL.TKL",
        "FILES/UPLOADS/MAIN.PRV.TKL", "FILES/UPLOADS/SUPPORT.UPL.TKL"}) {
    EXPECT_TRUE(dir.Exists(made)) << made;
  }
  // The parts of the joined listings are gone; the passed-over conference
  // and the empty private listing are left alone.
  for (const char* gone :
       {"BBS/ALLFILES", "BBS/TEMP.NDX", "BBS/SUPPORT", "BBS/SUPPORT.NDX", "BBS/NIGHTDIR.TXT",
        "FILES/NIGHT/TRELK", "FILES/UPLOADS/SUPPORT.PRV.TKL"}) {
    EXPECT_FALSE(dir.Exists(gone)) << gone;
  }
  // rfind with position 0 can match at the very start only, so this is a starts-with test: the
  // TITLE include line comes first, then the 0.1 line, each ended by CR LF.
  const std::string header = dir.Read("FILES/GAMES/TRELK/FILES.LST.TKL");
  EXPECT_EQ(header.rfind("%C:\\BBS\\DISPLAY\\TITLE\r\n%C:\\BBS\\DISPLAY\\0.1\r\n", 0), 0u)
      << header;
  EXPECT_EQ(dir.Read("BBS/MAINDIRS.TXT").rfind("%C:\\BBS\\DISPLAY\\DIRHEAD\r\n", 0), 0u);
}

TEST_F(SampleBoard, QuietRunStillReportsAnAbortOnStderr) {
  // Conference 1's directory list goes into a directory that does not exist.
  std::string table = dir.Read("BBS/CNAMES.TKL");
  // Offset 69 lies in the first 129-byte record, hence conference 1. The new field has to be as
  // long as the 28 bytes it replaces, or what follows it would shift.
  table.replace(69, 28, test_support::Field("C:\\NOWHERE\\MAINDIRS.TXT", 28));
  dir.Write("BBS/CNAMES.TKL", table);
  const auto run = Trelk({"--quiet"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("76"), std::string::npos) << run.err;  // path not found
}

TEST_F(SampleBoard, CheckFindsTheBoardSound) {
  EXPECT_EQ(Check(), std::vector<std::string>{});
  const auto run = Trelk({"--check"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
}

TEST_F(SampleBoard, CheckReportsEachFaultOnce) {
  struct Case {
    std::string_view name;
    // Puts the fault into a fresh copy of the board, before the check runs.
    std::function<void(const TempDir&)> spoil;
    // False leaves the drive map empty, so no path on C: can be resolved; the check is still
    // expected to give one line, not one for each path.
    bool map_drive;
    std::vector<std::string_view> lines;  // a part of each line, in order
  } const cases[] = {
      {"a missing listing",
       [](const TempDir& d) { fs::remove(d.Path("FILES/ARCHIVE/FILES.LST")); },
       true,
       {"conference 1 (MAIN BOARD) directory 3 listing C:\\FILES\\ARCHIVE\\FILES.LST does not "
        "exist"}},
      {"a listing that two conferences name",
       [](const TempDir& d) { fs::remove(d.Path("FILES/UTILS/FILES.LST")); },
       true,
       {"conference 1 (MAIN BOARD) directory 2 listing C:\\FILES\\UTILS\\FILES.LST does not exist",
        "conference 2 (SUPPORT) directory 2 listing C:\\FILES\\UTILS\\FILES.LST does not exist"}},
      {"two directories differing only in case",
       [](const TempDir& d) { d.MakeDir("FILES/Games"); },
       true,
       {"directory 1 listing C:\\FILES\\GAMES\\FILES.LST matches several entries differing only "
        "in case"}},
      {"no mapping for drive C:",
       [](const TempDir&) {},
       false,
       {"drive C: has no --drive mapping"}},
      {"a missing TITLE include file",
       [](const TempDir& d) { fs::remove(d.Path("BBS/DISPLAY/TITLE")); },
       true,
       {"TITLE include file C:\\BBS\\DISPLAY\\TITLE does not exist"}},
      {"a missing directory list file",
       [](const TempDir& d) { fs::remove(d.Path("BBS/DIRS/SUPPORT.DIR")); },
       true,
       {"conference 2 (SUPPORT) directory list file C:\\BBS\\DIRS\\SUPPORT.DIR does not exist"}},
      {"the Bulletin's directory is missing",
       [](const TempDir& d) {
         std::string config = d.Read("BBS/TRELK.CNF");
         // The Bulletin's file name is a 40-byte field at offset 107; its new directory BLT is
         // made nowhere.
         config.replace(107, 40, test_support::Field("C:\\BLT\\BULLETIN.TXT", 40));
         d.Write("BBS/TRELK.CNF", config);
       },
       true,
       {"bulletin C:\\BLT\\BULLETIN.TXT cannot be created"}},
      {"two Y conferences sharing a listing base name",
       [](const TempDir& d) {
         std::string table = d.Read("BBS/CNAMES.TKL");
         // Records are 129 bytes long, so 2 * 129 is the start of the third, whose first 13 bytes
         // are the name.
         table.replace(2 * 129, 13, test_support::Field("SUPPORT B", 13));
         d.Write("BBS/CNAMES.TKL", table);
         // One character for each conference: the third is now a Y conference like the second. Its
         // two upload listings are written empty below, so that the shared base name is the one
         // problem left to report.
         d.Write("BBS/CONF.TKL", "XYY");
         d.Write("FILES/UPLOADS/NIGHT.UPL", "");
         d.Write("FILES/UPLOADS/NIGHT.PRV", "");
       },
       true,
       {"conference 2 (SUPPORT) and conference 3 (SUPPORT B) share the listing base name SUPPORT"}},
      {"the passed-over conference's files are not looked at",
       [](const TempDir& d) {
         fs::remove(d.Path("BBS/DIRS/NIGHT.DIR"));
         fs::remove(d.Path("FILES/NIGHT/FILES.LST"));
       },
       true,
       {}},
  };
  for (const Case& c : cases) {
    // Each case spoils its own copy, so faults do not add up from case to case.
    TempDir board;
    fs::copy(dir.path(), board.path(), fs::copy_options::recursive);
    c.spoil(board);
    DriveMap drives;
    if (c.map_drive) drives.Set('C', board.path());
    test_support::BoardDisk disk(board.Path("BBS"));
    const std::vector<std::string> problems = CheckBoard(RunOptions{drives, ""}, disk);
    // Equal sizes are required before the loop indexes both lists. This also catches surplus
    // problems, and it is the whole test for the last case, which expects none.
    ASSERT_EQ(problems.size(), c.lines.size())
        << c.name << ": " << ::testing::PrintToString(problems);
    for (std::size_t i = 0; i < problems.size(); ++i) {
      EXPECT_NE(problems[i].find(c.lines[i]), std::string::npos) << c.name << ": " << problems[i];
    }
  }
}

TEST_F(SampleBoard, CheckTouchesNothing) {
  fs::remove(dir.Path("FILES/ARCHIVE/FILES.LST"));
  // GAMES and Games can stand side by side only on a host file system that tells case apart. With
  // the listing removed above, the board now has two problems.
  dir.MakeDir("FILES/Games");
  // Taken after the faults are put in, so a difference later can come only from the run.
  const auto before = Snapshot(dir.path());
  const auto run = Trelk({"--check"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, "");
  // One line for each problem, on stderr.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
  EXPECT_EQ(run.err.rfind("trelk: ", 0), 0u) << run.err;
  EXPECT_EQ(Snapshot(dir.path()), before);
}

}  // namespace
}  // namespace trelk
