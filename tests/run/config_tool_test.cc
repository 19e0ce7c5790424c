// trelk-config as a tool: the forms of init, option words and colour names
// in the text, a file of the wrong size, a configuration behind a link.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/config_text.h"
#include "support/board.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::Escaped;
using test_support::TempDir;

test_support::ProgramResult ConfigTool(const TempDir& dir, const std::vector<std::string>& args) {
  return test_support::RunProgram(test_support::BuiltProgram("trelk-config"), args, dir.path());
}

TEST(ConfigToolProgram, InitTakesForceBeforeOrAfterTheFile) {
  TempDir dir;
  dir.Write("A.CNF", "old");
  dir.Write("B.CNF", "old");
  EXPECT_EQ(ConfigTool(dir, {"init", "A.CNF"}).exit_status, 1);
  EXPECT_EQ(dir.Read("A.CNF"), "old");
  EXPECT_EQ(ConfigTool(dir, {"init", "A.CNF", "--force"}).exit_status, 0);
  EXPECT_EQ(ConfigTool(dir, {"init", "--force", "B.CNF"}).exit_status, 0);
  EXPECT_EQ(dir.Read("A.CNF"), InitialConfigRecord());
  EXPECT_EQ(dir.Read("B.CNF"), InitialConfigRecord());
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"init"}, {"init", "--force"}, {"init", "A.CNF", "B.CNF"}, {"show"}, {}}) {
    const auto usage = ConfigTool(dir, bad);
    EXPECT_EQ(usage.exit_status, 2) << ::testing::PrintToString(bad);
    // The problem and the one usage line, not the whole help.
    EXPECT_EQ(std::count(usage.err.begin(), usage.err.end(), '\n'), 2) << usage.err;
    EXPECT_NE(usage.err.find("\nusage: trelk-config "), std::string::npos) << usage.err;
  }
}

TEST(ConfigToolProgram, ShowWarnsOfAFileThatIsNoRecordsSize) {
  TempDir dir;
  dir.Write("SHORT.CNF", InitialConfigRecord().substr(0, 100));
  dir.Write("LONG.CNF", InitialConfigRecord() + "tail");
  dir.Write("GOOD.CNF", InitialConfigRecord());
  const auto good = ConfigTool(dir, {"show", "GOOD.CNF"});
  EXPECT_EQ(good.exit_status, 0);
  EXPECT_EQ(good.err, "");
  for (const char* file : {"SHORT.CNF", "LONG.CNF"}) {
    const auto shown = ConfigTool(dir, {"show", file});
    EXPECT_EQ(shown.exit_status, 0) << file;
    EXPECT_EQ(shown.err.rfind(std::string("trelk-config: warning: ") + file + " is ", 0), 0u)
        << shown.err;
    EXPECT_NE(shown.err.find("not the 214 of a configuration record"), std::string::npos);
    EXPECT_NE(shown.out.find("BoardTitle"), std::string::npos);  // still shown
  }
}

// A configuration kept elsewhere and linked into the board: write and init
// change the file behind the link, which keeps its mode; the link stays.
TEST(ConfigToolProgram, WritesThroughASymbolicLink) {
  namespace fs = std::filesystem;
  TempDir dir;
  dir.Write("etc/TRELK.CNF", InitialConfigRecord());
  fs::permissions(dir.Path("etc/TRELK.CNF"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  dir.MakeDir("BBS");
  fs::create_symlink("../etc/TRELK.CNF", dir.Path("BBS/TRELK.CNF"));
  dir.Write("title.txt", "BoardTitle = \"LINKED\"\n");
  const auto written = ConfigTool(dir, {"write", "BBS/TRELK.CNF", "title.txt"});
  ASSERT_EQ(written.exit_status, 0) << written.err;
  EXPECT_TRUE(fs::is_symlink(dir.Path("BBS/TRELK.CNF")));
  EXPECT_EQ(DecodeConfigRecord(dir.Read("etc/TRELK.CNF")).board_title, "LINKED");
  EXPECT_EQ(fs::status(dir.Path("etc/TRELK.CNF")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_EQ(ConfigTool(dir, {"init", "--force", "BBS/TRELK.CNF"}).exit_status, 0);
  EXPECT_TRUE(fs::is_symlink(dir.Path("BBS/TRELK.CNF")));
  EXPECT_EQ(dir.Read("etc/TRELK.CNF"), InitialConfigRecord());
}

test_support::ProgramResult ConfigToolFed(const TempDir& dir, const std::vector<std::string>& args,
                                          const std::string& input) {
  dir.Write("stdin.bin", input);
  test_support::ProgramSetup setup;
  setup.stdin_path = dir.Path("stdin.bin");
  return test_support::RunProgram(test_support::BuiltProgram("trelk-config"), args, dir.path(),
                                  setup);
}

// "-" stands for standard input or output wherever a file is named; no file
// called "-" is ever made.
TEST(ConfigToolProgram, DashIsStandardInputOrOutput) {
  const std::string record = InitialConfigRecord();
  const std::string text = ConfigRecordText(record);
  std::string untitled;
  ConfigTextError error;
  ASSERT_TRUE(ApplyConfigText("BoardTitle = \"PIPED\"", record, &untitled, &error));
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string out;  // standard output
    std::string cnf;  // TRELK.CNF afterwards
  } const cases[] = {
      {{"show", "-"}, record, text, record},
      {{"init", "-"}, "", record, record},
      {{"init", "--force", "-"}, "", record, record},
      {{"write", "-"}, "BoardTitle = \"PIPED\"\n", untitled, record},
      {{"write", "-", "-"}, "BoardTitle = \"PIPED\"\n", untitled, record},
      {{"write", "-", "title.txt"}, "", untitled, record},
      {{"write", "TRELK.CNF", "-"}, "BoardTitle = \"PIPED\"\n", "", untitled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    TempDir dir;
    dir.Write("TRELK.CNF", record);
    dir.Write("title.txt", "BoardTitle = \"PIPED\"\n");
    const auto result = ConfigToolFed(dir, c.args, c.input);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(Escaped(result.out), Escaped(c.out));
    EXPECT_EQ(Escaped(dir.Read("TRELK.CNF")), Escaped(c.cnf));
    EXPECT_FALSE(dir.Exists("-"));
  }
  // The round trip through pipes alone.
  TempDir dir;
  const auto shown = ConfigToolFed(dir, {"show", "-"}, untitled);
  ASSERT_EQ(shown.exit_status, 0) << shown.err;
  const auto back = ConfigToolFed(dir, {"write", "-"}, shown.out);
  EXPECT_EQ(Escaped(back.out), Escaped(untitled));
  // Text refused on standard input changes nothing and writes nothing.
  const auto refused = ConfigToolFed(dir, {"write", "-"}, "KeepBackups = maybe\n");
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err,
            "trelk-config: standard input line 1: expected Y or N (or a quoted text), not "
            "\"maybe\"; nothing written\n");
  EXPECT_FALSE(dir.Exists("-"));
}

// Every bad line of a text in one pass, each with its line number; the last
// says that the file stayed as it was.
TEST(ConfigToolProgram, WriteTellsEveryBadLine) {
  TempDir dir;
  dir.Write("TRELK.CNF", InitialConfigRecord());
  dir.Write("cnf.txt",
            "KeepBackup = N\n"
            "MakeBulletin = N\n"
            "Colour1 = 70000 1\n"
            "\n"
            "BoardTitle \"X\"\n");
  const auto result = ConfigTool(dir, {"write", "TRELK.CNF", "cnf.txt"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "trelk-config: cnf.txt line 1: unknown setting \"KeepBackup\" (did you mean "
            "KeepBackups?)\n"
            "trelk-config: cnf.txt line 3: colour 70000 is outside the 16-bit range (0 to 65535, "
            "or -32768 to -1)\n"
            "trelk-config: cnf.txt line 5: no \"=\": a setting is a name, \"=\" and its value; "
            "TRELK.CNF not changed\n");
  EXPECT_EQ(dir.Read("TRELK.CNF"), InitialConfigRecord());

  // Something that is no settings text at all is told in 50 lines, not
  // thousands.
  std::string junk;
  for (int i = 0; i < 2000; ++i) junk += "junk\n";
  dir.Write("junk.txt", junk);
  const auto flood = ConfigTool(dir, {"write", "TRELK.CNF", "junk.txt"});
  EXPECT_EQ(flood.exit_status, 1);
  EXPECT_EQ(std::count(flood.err.begin(), flood.err.end(), '\n'), 50) << flood.err;
  EXPECT_NE(flood.err.find("line 50: no \"=\": a setting is a name, \"=\" and its value; and 1950 "
                           "more lines that cannot be stored; TRELK.CNF not changed\n"),
            std::string::npos)
      << flood.err.substr(flood.err.size() - 300);
}

// show of a text of settings (the output of show, given back) says what the
// file is and fails; a missing file names its failure code once.
TEST(ConfigToolProgram, ShowRefusesWhatIsNoRecord) {
  TempDir dir;
  const std::string text = ConfigRecordText(InitialConfigRecord());
  dir.Write("cnf.txt", text);
  dir.Write("short.txt", "# mine\nKeepBackups = N\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } const cases[] = {
      {{"show", "cnf.txt"},
       "trelk-config: cnf.txt is a text of settings, not a configuration record; store it with: "
       "trelk-config write TRELK.CNF cnf.txt\n"},
      {{"show", "short.txt"},
       "trelk-config: short.txt is a text of settings, not a configuration record; store it "
       "with: trelk-config write TRELK.CNF short.txt\n"},
      {{"show", "-"},
       "trelk-config: standard input is a text of settings, not a configuration record; store "
       "it with: trelk-config write TRELK.CNF -\n"},
      {{"show", "/nonexistent/TRELK.CNF"},
       "trelk-config: /nonexistent/TRELK.CNF: open for reading: No such file or directory "
       "(failure code 76)\n"},
      {{"show", "MISSING.CNF"},
       "trelk-config: MISSING.CNF: open for reading: No such file or directory (failure code "
       "53)\n"},
  };
  for (const Case& c : cases) {
    const auto result = ConfigToolFed(dir, c.args, text);
    EXPECT_EQ(result.exit_status, 1) << c.args[1];
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "") << c.args[1];
  }
}

}  // namespace
}  // namespace trelk
