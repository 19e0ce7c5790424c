// The small things a sysop meets: a second mapping of one drive, --user on
// the command line, a closed standard error, a configuration text with a
// byte-order mark or bytes that are no UTF-8, and an oversized record given
// to trelk-config.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/config.h"
#include "base/config_text.h"
#include "run/command_line.h"
#include "support/board.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::TempDir;

TEST(SmallFixes, ASecondMappingOfOneDriveIsAUsageError) {
  const std::vector<std::vector<std::string>> twice = {
      {"--drive", "C:=/a", "--drive", "C:=/b"},
      {"--drive=c:=/a", "--drive", "C:=/b"},
  };
  for (const auto& args : twice) {
    const CommandLine line = ParseCommandLine(args);
    EXPECT_EQ(line.error, "drive C: is mapped twice") << args[1];
  }
  EXPECT_TRUE(ParseCommandLine({"--drive", "C:=/a", "--drive", "D:=/a"}).error.empty());
}

TEST(SmallFixes, UserOption) {
  EXPECT_EQ(ParseCommandLine({"--user", "bbs"}).user, "bbs");
  EXPECT_EQ(ParseCommandLine({"--user=root", "west"}).user, "root");
  EXPECT_EQ(ParseCommandLine({"--user=root", "west"}).tail, "west");
  EXPECT_FALSE(ParseCommandLine({"--user"}).error.empty());
  EXPECT_FALSE(ParseCommandLine({"--user="}).error.empty());
  EXPECT_NE(UsageText().find("--user NAME"), std::string::npos);
}

TEST(SmallFixes, ConfigTextPassesOverAByteOrderMarkAndShowsBadBytesEscaped) {
  const std::string base = InitialConfigRecord();
  std::string record;
  ConfigTextError error;
  ASSERT_TRUE(
      ApplyConfigText("\xEF\xBB\xBF"
                      "BoardTitle = \"BOM BOARD\"\n",
                      base, &record, &error))
      << error.message;
  EXPECT_EQ(record.substr(0, 9), "BOM BOARD");

  ASSERT_FALSE(ApplyConfigText("Board\xFF\x1B[2JTitle = 1\n", base, &record, &error));
  EXPECT_EQ(error.message, "unknown setting \"Board{FF}{1B}[2JTitle\"");
  // Well-formed UTF-8 stays as it is.
  EXPECT_EQ(ShownText("\xC3\xA9 \xE2\x95\x90 \xC3"), "\xC3\xA9 \xE2\x95\x90 {C3}");
}

TEST(SmallFixes, ConfigToolRefusesAFileLargerThanARecordCanBe) {
  TempDir dir;
  dir.Write("BIG.CNF", std::string(1 << 20, ' '));
  const auto result = test_support::RunProgram(test_support::BuiltProgram("trelk-config"),
                                               {"show", dir.Path("BIG.CNF")}, dir.path());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.err.find("1048576 bytes"), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
}

TEST(SmallFixes, WithStandardErrorClosedTheReportGoesNowhereNearTheLockFile) {
  TempDir dir;
  // A run that takes the board's lock and then stops on an unmapped drive.
  test_support::ConfigValues config;
  config.make_bulletin = 'Y';
  config.make_all_files = 'Y';
  dir.Write("BBS/TRELK.CNF", test_support::ConfigRecordBytes(config));
  dir.Write("BBS/CNAMES.TKL", test_support::ConferenceRecordBytes(test_support::ConferenceValues{
                                  "Main", "", "", "D:\\O", "D:\\L"}));
  dir.Write("BBS/CONF.TKL", "X");
  dir.Write("BBS/TRELK.LCK", "");  // left by an earlier run: the first file the run opens
  const std::string program = test_support::BuiltProgram("trelk");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::chdir(dir.Path("BBS").c_str()) != 0) ::_exit(126);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::close(null);
    ::close(2);
    const std::string drive = "C:=" + dir.path();
    ::execl(program.c_str(), program.c_str(), "--drive", drive.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  ASSERT_TRUE(dir.Exists("BBS/TRELK.LCK"));
  for (const char* name : {"BBS/TRELK.LCK", "BBS/BULLETIN.TXT", "BBS/ALLFILES", "BBS/TEMP.NDX"}) {
    EXPECT_EQ(dir.Read(name).find("aborted"), std::string::npos)
        << "the abort report went into " << name;
  }
}

}  // namespace
}  // namespace trelk
