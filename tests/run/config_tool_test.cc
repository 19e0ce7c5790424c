// trelk-config as a tool: the forms of init, option words and colour names
// in the text, a file of the wrong size, a configuration behind a link.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/config.h"
#include "run/config_text.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using testing::TempDir;

testing::ProgramResult ConfigTool(const TempDir& dir, const std::vector<std::string>& args) {
  return testing::RunProgram(testing::BuiltProgram("trelk-config"), args, dir.path());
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

}  // namespace
}  // namespace trelk
