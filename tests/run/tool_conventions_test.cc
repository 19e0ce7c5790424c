// What the three programs share with other command-line tools: --version with
// the licence, the short options in --help, a usage error in two lines, and
// trelk's --board in place of a cd.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "run/command_line.h"
#include "support/board.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::TempDir;

const char* const kPrograms[] = {"trelk", "trelk-config", "trelk-view"};

int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(ToolConventions, VersionHelpAndUsageErrors) {
  TempDir dir;
  for (const std::string program : kPrograms) {
    const std::string path = test_support::BuiltProgram(program);
    for (const char* option : {"--version", "-V"}) {
      const auto version = test_support::RunProgram(path, {option}, dir.path());
      EXPECT_EQ(version.exit_status, 0) << program << " " << option;
      EXPECT_EQ(version.out.rfind(program + " 3.55\n", 0), 0u) << version.out;
      EXPECT_NE(version.out.find("Copyright (c) 2026 the trelk developers\n"), std::string::npos);
      EXPECT_NE(version.out.find("License: MIT"), std::string::npos) << version.out;
      EXPECT_EQ(version.err, "");
    }
    const auto help = test_support::RunProgram(path, {"-h"}, dir.path());
    EXPECT_EQ(help.exit_status, 0) << program;
    for (const char* listed : {"-h, --help", "-V, --version", "Exit status:"}) {
      EXPECT_NE(help.out.find(listed), std::string::npos) << program << " --help lacks " << listed;
    }
    // A usage error: what is wrong, and no more than the one usage line.
    const auto usage = test_support::RunProgram(path, {"--no-such-option"}, dir.path());
    EXPECT_EQ(usage.exit_status, 2) << program;
    EXPECT_EQ(usage.out, "");
    EXPECT_EQ(usage.err.rfind(program + ": ", 0), 0u) << usage.err;
    EXPECT_LE(Lines(usage.err), 2) << usage.err;
  }
  const auto help =
      test_support::RunProgram(test_support::BuiltProgram("trelk"), {"--help"}, dir.path());
  EXPECT_NE(help.out.find("-q, --quiet"), std::string::npos);
  EXPECT_NE(help.out.find("--board DIR"), std::string::npos);
  // Every exit status the run has, 4 too, and what --check's mean.
  for (const char* status :
       {"0 after a complete run", "1 after the abort report", "2 for a", "3 when another",
        "4 when the run completed", "With --check: 0 when every path resolves, 1 when it"}) {
    EXPECT_NE(help.out.find(status), std::string::npos) << status;
  }
}

TEST(ParseCommandLine, BoardDirectory) {
  struct Case {
    std::vector<std::string> args;
    std::string board;
    bool error;
  } const cases[] = {
      {{"--board", "/srv/bbs", "west"}, "/srv/bbs", false},
      {{"--board=BBS"}, "BBS", false},
      {{"west"}, "", false},
      {{"--board"}, "", true},
      {{"--board="}, "", true},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(!line.error.empty(), c.error) << c.args[0] << ": " << line.error;
    if (!c.error) {
      EXPECT_EQ(line.board, c.board) << c.args[0];
    }
  }
  EXPECT_EQ(ParseCommandLine({"--board", "/b", "west"}).tail, "west");
  EXPECT_TRUE(ParseCommandLine({"-V"}).version);
}

// The sample board run with --board from elsewhere: relative paths, the
// current drive and the lock all start at the board, and nothing is written
// where the program was started.
TEST(BoardOption, RunsAsIfStartedInTheBoardsDirectory) {
  namespace fs = std::filesystem;
  TempDir copy;
  fs::copy(fs::path(TRELK_SOURCE_DIR) / "examples" / "board", copy.path(),
           fs::copy_options::recursive);
  TempDir elsewhere;
  const std::vector<std::string> drive = {"--drive", "C:=" + copy.path()};
  const std::string trelk = test_support::BuiltProgram("trelk");

  std::vector<std::string> check = {"--check", "--board", copy.Path("BBS")};
  check.insert(check.end(), drive.begin(), drive.end());
  const auto checked = test_support::RunProgram(trelk, check, elsewhere.path());
  EXPECT_EQ(checked.exit_status, 0) << checked.err;

  // A relative --board is taken from where the program starts.
  std::vector<std::string> run = {"--quiet", "--board=BBS"};
  run.insert(run.end(), drive.begin(), drive.end());
  const auto done = test_support::RunProgram(trelk, run, copy.path());
  ASSERT_EQ(done.exit_status, 0) << done.err;
  EXPECT_EQ(done.out, "");
  EXPECT_TRUE(copy.Exists("BBS/ALLFILES.TXT"));
  EXPECT_TRUE(copy.Exists("BBS/TRELK.LCK"));
  EXPECT_TRUE(copy.Exists("FILES/GAMES/TRELK/FILES.LST.TKL"));
  EXPECT_FALSE(copy.Exists("ALLFILES.TXT"));
  EXPECT_FALSE(copy.Exists("TRELK.LCK"));
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));

  // A board directory that cannot be entered is a usage error; nothing is made.
  const auto missing =
      test_support::RunProgram(trelk, {"--board", elsewhere.Path("NONE")}, elsewhere.path());
  EXPECT_EQ(missing.exit_status, 2);
  EXPECT_NE(missing.err.find("trelk: the board directory " + elsewhere.Path("NONE") +
                             " cannot be entered"),
            std::string::npos)
      << missing.err;
  EXPECT_EQ(Lines(missing.err), 1);
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

}  // namespace
}  // namespace trelk
