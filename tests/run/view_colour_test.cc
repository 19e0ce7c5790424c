// trelk-view's colours: ANSI colours only to a terminal that can show them,
// unless asked for or refused; "-" for standard input.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/pty_io.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::TempDir;

const std::string kBoardText = "@X1Eyellow on blue\r\nplain?\r\n";
const std::string kColoured = "\x1b[0;93;44myellow on blue\x1b[0m\n\x1b[0;93;44mplain?\x1b[0m\n";
const std::string kPlain = "yellow on blue\nplain?\n";

test_support::ProgramResult View(const TempDir& dir, const std::vector<std::string>& args,
                                 std::vector<std::string> environment) {
  test_support::ProgramSetup setup;
  setup.environment = std::move(environment);
  return test_support::RunProgram(test_support::BuiltProgram("trelk-view"), args, dir.path(),
                                  setup);
}

// To a file (as to a pipe, cron's mail or a pager without -R) the text is
// plain, unless colours are asked for.
TEST(ViewColours, ToAFileOnlyWhenAskedFor) {
  TempDir dir;
  dir.Write("HEAD.TKL", kBoardText);
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> environment;
    const std::string& expected;
  } const cases[] = {
      {{"HEAD.TKL"}, {"CLICOLOR_FORCE"}, kPlain},
      {{"--color=auto", "HEAD.TKL"}, {"CLICOLOR_FORCE"}, kPlain},
      {{"--color=always", "HEAD.TKL"}, {"CLICOLOR_FORCE"}, kColoured},
      {{"--color", "HEAD.TKL"}, {"CLICOLOR_FORCE"}, kColoured},
      {{"--color=always", "HEAD.TKL"}, {"CLICOLOR_FORCE", "NO_COLOR=1", "TERM=dumb"}, kColoured},
      {{"HEAD.TKL"}, {"CLICOLOR_FORCE=1"}, kColoured},
      {{"HEAD.TKL"}, {"CLICOLOR_FORCE=1", "NO_COLOR=1"}, kPlain},
      {{"--color=never", "HEAD.TKL"}, {"CLICOLOR_FORCE=1"}, kPlain},
  };
  for (const Case& c : cases) {
    const auto run = View(dir, c.args, c.environment);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(test_support::Escaped(run.out), test_support::Escaped(c.expected))
        << ::testing::PrintToString(c.args) << " " << ::testing::PrintToString(c.environment);
  }
  const auto bad = View(dir, {"--color=sometimes", "HEAD.TKL"}, {});
  EXPECT_EQ(bad.exit_status, 2);
  EXPECT_NE(bad.err.find("auto, always or never"), std::string::npos) << bad.err;
}

// The same file shown on a pseudo-terminal, with TERM and NO_COLOR as given.
std::string ShownOnTerminal(const TempDir& dir, const std::vector<std::string>& environment) {
  test_support::Pty pty(25, 80);
  const std::string program = test_support::BuiltProgram("trelk-view");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::unsetenv("CLICOLOR_FORCE");
    ::unsetenv("NO_COLOR");
    for (const std::string& change : environment) ::putenv(const_cast<char*>(change.c_str()));
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(126);
    ::dup2(null, 0);
    ::dup2(pty.slave(), 1);
    ::dup2(null, 2);
    ::execl(program.c_str(), program.c_str(), "HEAD.TKL", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  pty.CloseSlave();
  std::string bytes;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (::waitpid(pid, &status, WNOHANG) != pid) {
    bytes += test_support::ReadPty(pty.master(), 20);
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "trelk-view did not end";
      break;
    }
  }
  bytes += test_support::ReadPty(pty.master());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The terminal turns each line end into CR LF.
  std::string text;
  for (char c : bytes) {
    if (c != '\r') text += c;
  }
  return text;
}

TEST(ViewColours, OnATerminalUnlessItCannotShowThemOrTheyAreRefused) {
  TempDir dir;
  dir.Write("HEAD.TKL", kBoardText);
  EXPECT_EQ(test_support::Escaped(ShownOnTerminal(dir, {"TERM=xterm"})),
            test_support::Escaped(kColoured));
  EXPECT_EQ(test_support::Escaped(ShownOnTerminal(dir, {"TERM=dumb"})),
            test_support::Escaped(kPlain));
  EXPECT_EQ(test_support::Escaped(ShownOnTerminal(dir, {"TERM=xterm", "NO_COLOR=1"})),
            test_support::Escaped(kPlain));
  // NO_COLOR set but empty refuses nothing.
  EXPECT_EQ(test_support::Escaped(ShownOnTerminal(dir, {"TERM=xterm", "NO_COLOR="})),
            test_support::Escaped(kColoured));
}

// "-" is standard input, shown in its place among the files; its include
// lines resolve from the current directory.
TEST(ViewColours, DashReadsStandardInput) {
  TempDir dir;
  dir.Write("TITLE", "the title\r\n");
  dir.Write("B.TXT", "second\r\n");
  dir.Write("in.txt", "%TITLE\r\nfrom stdin\r\n");
  test_support::ProgramSetup setup;
  setup.environment = {"CLICOLOR_FORCE"};
  setup.stdin_path = dir.Path("in.txt");
  const auto run = test_support::RunProgram(test_support::BuiltProgram("trelk-view"),
                                            {"B.TXT", "-"}, dir.path(), setup);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, "second\nthe title\nfrom stdin\n");
  EXPECT_EQ(run.err, "");

  // After "--" a name that starts with "-" is a file.
  dir.Write("-odd", "odd\r\n");
  const auto odd = View(dir, {"--", "-odd"}, {"CLICOLOR_FORCE"});
  EXPECT_EQ(odd.exit_status, 0) << odd.err;
  EXPECT_EQ(odd.out, "odd\n");
}

}  // namespace
}  // namespace trelk
