// The built program on a pseudo-terminal, read back through a terminal
// emulator: the status screen a person sees on the alternate screen while
// the run works, the closing line or the abort report on the normal screen
// afterwards, and the terminal as it was before, also after Ctrl-C, SIGTERM
// and SIGHUP.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/board.h"
#include "support/process.h"
#include "support/pty_io.h"
#include "support/temp_dir.h"
#include "support/vt_screen.h"

namespace trelk {
namespace {

using test_support::ConferenceValues;
using test_support::ConfigValues;
using test_support::CrLf;
using test_support::DirValues;
using test_support::ListingLine;
using test_support::Pty;
using test_support::ReadPty;
using test_support::TempDir;
using test_support::VtScreen;

// A board on drive C: with one conference of one directory, whose listing
// has file_lines file lines; its description holds an escape sequence,
// which must show as glyphs.
void WriteBoard(const TempDir& dir, int file_lines = 40) {
  ConfigValues config;
  config.make_bulletin = 'Y';
  config.make_dir_list = 'Y';
  config.make_all_files = 'Y';
  dir.Write("BBS/TRELK.CNF", test_support::ConfigRecordBytes(config));
  dir.Write("BBS/CNAMES.TKL",
            test_support::ConferenceRecordBytes(ConferenceValues{
                "Main Board", "", "", "C:\\BBS\\DIRS1.TXT", "C:\\BBS\\DIRS1.LST"}));
  dir.Write("BBS/CONF.TKL", "X");
  dir.Write("BBS/DIRS1.LST", test_support::DirListFileBytes(
                                 {DirValues{"C:\\FILES\\DIR1.TXT", "Utilities \x1b[2J"}}));
  std::vector<std::string> lines = {"   Files of the first directory"};
  for (int i = 1; i <= file_lines; ++i) {
    lines.push_back(ListingLine("FILE" + std::to_string(i) + ".ZIP", std::to_string(i * 1000),
                                "03-01-94", "File number " + std::to_string(i)));
  }
  dir.Write("FILES/DIR1.TXT", CrLf(lines));
}

std::string Repeat(int count, const std::string& text) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

struct PtyRun {
  int exit_status = -1;
  int signal = 0;
  std::string bytes;  // everything the program sent to its terminal
};

// Starts the built program in dir/BBS with the pseudo-terminal as its
// controlling terminal and standard input, output and error, on a terminal
// that takes colours whatever the tests' own; environment changes
// "NAME=VALUE" set NAME, "NAME" removes it.
pid_t StartOnPty(const TempDir& dir, const Pty& pty,
                 const std::vector<std::string>& environment = {}) {
  std::vector<std::string> args = {test_support::BuiltProgram("trelk"), "--drive",
                                   "C:=" + dir.path()};
  const std::string cwd = dir.Path("BBS");
  std::vector<std::string> changes = {"NO_COLOR", "TERM=xterm"};
  changes.insert(changes.end(), environment.begin(), environment.end());
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  for (const std::string& change : changes) {
    const std::size_t equals = change.find('=');
    if (equals == std::string::npos) {
      ::unsetenv(change.c_str());
    } else {
      ::setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
    }
  }
  ::setsid();
  const int tty = ::open(pty.slave_name().c_str(), O_RDWR);
  if (tty < 0 || ::ioctl(tty, TIOCSCTTY, 0) != 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
  for (int fd : {0, 1, 2}) ::dup2(tty, fd);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

// Reads the terminal until the program has ended and sent its last byte.
PtyRun Collect(pid_t pid, const Pty& pty) {
  PtyRun run;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    run.bytes += ReadPty(pty.master(), 20);
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "the program did not end";
      break;
    }
  }
  run.bytes += ReadPty(pty.master());
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

// True once the process runs the program and has its own handler for signo.
bool CatchesSignal(pid_t pid, int signo) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  bool named = false;
  unsigned long long caught = 0;
  while (std::getline(status, line)) {
    if (line.rfind("Name:", 0) == 0) named = line.find("trelk") != std::string::npos;
    if (line.rfind("SigCgt:", 0) == 0) caught = std::stoull(line.substr(7), nullptr, 16);
  }
  return named && (caught & (1ull << (signo - 1))) != 0;
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag;
}

// The terminal as the tests start it. What the test types (Ctrl-C, Ctrl-Z)
// is not echoed, so that it cannot land inside a sequence the program
// writes, and does not discard output on its way (NOFLSH): the terminal
// handles typed keys later than they are typed, when the program may have
// written more.
termios QuietModes(const Pty& pty) {
  termios modes{};
  ::tcgetattr(pty.slave(), &modes);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  modes.c_lflag |= NOFLSH;
  ::tcsetattr(pty.slave(), TCSANOW, &modes);
  return modes;
}

// Whatever a test meets, no program stays behind blocked on held output:
// the output goes on and the processes not yet waited for are killed.
struct NoneLeftBehind {
  const Pty& pty;
  std::vector<pid_t> pids;  // the innermost first
  ~NoneLeftBehind() {
    ::tcflow(pty.slave(), TCOON);
    for (pid_t pid : pids) ::kill(pid, SIGKILL);
    for (pid_t pid : pids) ::waitpid(pid, nullptr, 0);
  }
};

// The frame that first shows text at (row, column), or null.
const VtScreen::Grid* FrameShowing(const VtScreen& vt, int row, int column,
                                   const std::string& text) {
  for (const VtScreen::Grid& frame : vt.frames()) {
    const int count = static_cast<int>(text.size());
    if (vt.Text(frame, row, column, count).substr(0, text.size()) == text) return &frame;
  }
  return nullptr;
}

TEST(ScreenRun, StatusScreenWhileRunningThenTheClosingLine) {
  TempDir dir;
  WriteBoard(dir);
  Pty pty(25, 80);
  termios before{};
  ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
  const PtyRun run = Collect(StartOnPty(dir, pty), pty);
  ASSERT_EQ(run.exit_status, 0) << test_support::Escaped(run.bytes);

  VtScreen vt;
  vt.Feed(run.bytes);
  EXPECT_TRUE(vt.unknown().empty()) << vt.unknown().front();

  // The directory panel, with the title window and the labels around it.
  const VtScreen::Grid* panel = FrameShowing(vt, 9, 5, "Configuration file in use :TRELK.CNF");
  ASSERT_NE(panel, nullptr) << test_support::Escaped(run.bytes);
  const VtScreen::Grid& f = *panel;
  EXPECT_EQ(vt.Text(f, 1, 4, 73), "\u2553" + Repeat(71, "\u2500") + "\u2556");
  EXPECT_EQ(vt.Text(f, 2, 4, 1), "\u2551");
  EXPECT_EQ(vt.Text(f, 2, 32, 18), "T.R.E.L.K. v: 3.55");
  EXPECT_EQ(vt.Text(f, 6, 4, 73), "\u2559" + Repeat(71, "\u2500") + "\u255C");
  EXPECT_EQ(vt.Row(f, 7), "");
  EXPECT_EQ(vt.Text(f, 8, 4, 73), "\u2554" + Repeat(71, "\u2550") + "\u2557");
  EXPECT_EQ(vt.Text(f, 11, 20, 26), "Processing : Main Board   ");
  EXPECT_EQ(vt.Text(f, 12, 20, 43), "File spec  : C:\\FILES\\DIR1.TXT" + std::string(13, ' '));
  EXPECT_EQ(vt.Text(f, 13, 20, 28), "Description: Utilities \u2190[2J ");
  EXPECT_EQ(vt.Text(f, 14, 20, 51),
            "Dir Header : C:\\FILES\\TRELK\\DIR1.TXT.TKL" + std::string(11, ' '));
  EXPECT_EQ(vt.Text(f, 15, 4, 73), "\u255A" + Repeat(71, "\u2550") + "\u255D");
  EXPECT_EQ(vt.Row(f, 16), "");
  EXPECT_EQ(vt.Text(f, 17, 4, 1), "\u2554");
  EXPECT_EQ(vt.Text(f, 18, 14, 10), "Scanning :");
  EXPECT_EQ(vt.Text(f, 19, 15, 10), "Reading : ");
  EXPECT_EQ(vt.Text(f, 20, 15, 10), "Writing : ");
  EXPECT_EQ(vt.Text(f, 18, 50, 15), "Reading Line #:");
  EXPECT_EQ(vt.Text(f, 20, 50, 15), "Writing Line #:");
  EXPECT_EQ(vt.Text(f, 21, 4, 73), "\u255A" + Repeat(71, "\u2550") + "\u255D");
  // Light grey on blue in the windows, light grey on black outside.
  EXPECT_EQ(vt.At(f, 11, 30).foreground, 37);
  EXPECT_EQ(vt.At(f, 11, 30).background, 44);
  EXPECT_EQ(vt.At(f, 17, 76).background, 44);
  EXPECT_EQ(vt.At(f, 16, 40).background, 40);
  EXPECT_EQ(vt.At(f, 10, 77).background, 40);

  // The scan of the listing shows its mark.
  const VtScreen::Grid* scanning = FrameShowing(vt, 18, 27, "\u25A0");
  ASSERT_NE(scanning, nullptr);
  EXPECT_EQ(vt.Text(*scanning, 9, 5, 27), "Configuration file in use :");

  // Afterwards: the normal screen with the closing line, the terminal as it was.
  EXPECT_FALSE(vt.on_alternate());
  EXPECT_TRUE(vt.cursor_visible());
  EXPECT_TRUE(vt.autowrap());
  EXPECT_EQ(vt.Row(1), " Thank you for using TRELK v:3.55");
  EXPECT_EQ(vt.Row(2), "");
  EXPECT_EQ(vt.cursor_row(), 2);
  termios after{};
  ASSERT_EQ(::tcgetattr(pty.slave(), &after), 0);
  EXPECT_TRUE(SameModes(before, after));
}

// A run stopped from outside ends through the abort report, shown on the
// normal screen after the terminal got its state back. The terminal's output
// is held until the program catches the signal, so the signal always comes
// before the run's first screen write.
class ScreenRunStopped : public ::testing::TestWithParam<int> {};

TEST_P(ScreenRunStopped, AbortReportOnTheNormalScreenAndTerminalRestored) {
  const int signo = GetParam();
  TempDir dir;
  WriteBoard(dir);
  Pty pty(25, 80);
  const termios before = QuietModes(pty);
  ASSERT_EQ(::tcflow(pty.slave(), TCOOFF), 0);
  const pid_t pid = StartOnPty(dir, pty);
  NoneLeftBehind guard{pty, {pid}};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!CatchesSignal(pid, signo) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(CatchesSignal(pid, signo));
  if (signo == SIGINT) {
    ASSERT_EQ(::write(pty.master(), "\x03", 1), 1);  // Ctrl-C typed on the terminal
    // The terminal's input is handled by the kernel a moment later, not in
    // the write: give it that moment before the output goes on, or a busy
    // machine lets the small run end first.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  } else {
    ::kill(pid, signo);
  }
  ::tcflow(pty.slave(), TCOON);
  const PtyRun run = Collect(pid, pty);
  guard.pids.clear();
  EXPECT_EQ(run.exit_status, 1) << test_support::Escaped(run.bytes);

  VtScreen vt;
  vt.Feed(run.bytes);
  ASSERT_NE(FrameShowing(vt, 2, 32, "T.R.E.L.K. v: 3.55"), nullptr)
      << test_support::Escaped(run.bytes);
  EXPECT_FALSE(vt.on_alternate());
  EXPECT_TRUE(vt.cursor_visible());
  EXPECT_TRUE(vt.autowrap());
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += vt.Row(row) + "\n";
  EXPECT_EQ(screen.find("Program has aborted abnormally.  The following data was found!\n\n"
                        "Configuration file :TRELK.CNF\n"),
            0u)
      << screen;
  EXPECT_NE(screen.find("\n\nError  255  occured\n"), std::string::npos) << screen;
  // On a terminal the report stands alone.
  EXPECT_EQ(run.bytes.find("trelk: error"), std::string::npos) << screen;
  termios after{};
  ASSERT_EQ(::tcgetattr(pty.slave(), &after), 0);
  EXPECT_TRUE(SameModes(before, after));
}

INSTANTIATE_TEST_SUITE_P(Signals, ScreenRunStopped, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& signal_info) {
                           return std::string(sigabbrev_np(signal_info.param));
                         });

// Ctrl-Z stops the run with the terminal in its normal state, as a shell
// needs it; after `fg` (SIGCONT) the whole status screen is drawn again and
// the run ends as usual. The program runs in a process group of its own in
// the foreground of the terminal, as a shell with job control starts it; a
// long listing keeps it busy, and the terminal's output is held from the
// start until the Ctrl-Z so that the run cannot end first.
TEST(ScreenRun, CtrlZShowsTheNormalScreenUntilTheRunGoesOn) {
  TempDir dir;
  WriteBoard(dir, 1000000);
  Pty pty(25, 80);
  QuietModes(pty);
  ASSERT_EQ(::tcflow(pty.slave(), TCOOFF), 0);
  int pid_pipe[2];
  ASSERT_EQ(::pipe(pid_pipe), 0);
  std::vector<std::string> args = {test_support::BuiltProgram("trelk"), "--drive",
                                   "C:=" + dir.path()};
  const std::string cwd = dir.Path("BBS");
  const pid_t session = ::fork();
  ASSERT_GE(session, 0);
  if (session == 0) {
    // The session leader stands for the shell: it puts the program into the
    // foreground and waits for it.
    ::setsid();
    const int tty = ::open(pty.slave_name().c_str(), O_RDWR);
    if (tty < 0 || ::ioctl(tty, TIOCSCTTY, 0) != 0) ::_exit(126);
    const pid_t job = ::fork();
    if (job == 0) {
      ::setpgid(0, 0);
      while (::tcgetpgrp(tty) != ::getpid()) ::usleep(1000);
      for (int fd : {0, 1, 2}) ::dup2(tty, fd);
      if (::chdir(cwd.c_str()) != 0) ::_exit(126);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::setpgid(job, job);
    ::signal(SIGTTOU, SIG_IGN);
    ::tcsetpgrp(tty, job);
    if (::write(pid_pipe[1], &job, sizeof job) != sizeof job) ::_exit(126);
    int status = 0;
    while (::waitpid(job, &status, 0) < 0) {
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 100);
  }
  ::close(pid_pipe[1]);
  pid_t job = -1;
  ASSERT_EQ(::read(pid_pipe[0], &job, sizeof job), static_cast<ssize_t>(sizeof job));
  ::close(pid_pipe[0]);
  NoneLeftBehind guard{pty, {job, session}};

  // The terminal's output is held from the start, so the run waits on its
  // first write to the terminal with all its work before it: Ctrl-Z is typed
  // once the run catches it, and the output goes on a moment later, when the
  // kernel has handled the typed key.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!CatchesSignal(job, SIGTSTP) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(CatchesSignal(job, SIGTSTP));
  std::string before_stop;
  ASSERT_EQ(::write(pty.master(), "\x1a", 1), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  ASSERT_EQ(::tcflow(pty.slave(), TCOON), 0);
  auto stopped = [job] {
    const std::string text = test_support::ReadHostFile("/proc/" + std::to_string(job) + "/stat");
    const std::size_t name_end = text.rfind(')');
    return name_end != std::string::npos && text.size() > name_end + 2 && text[name_end + 2] == 'T';
  };
  while (!stopped() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(stopped());
  before_stop += ReadPty(pty.master());
  VtScreen vt;
  vt.Feed(before_stop);
  EXPECT_FALSE(vt.on_alternate());
  EXPECT_TRUE(vt.cursor_visible());
  EXPECT_TRUE(vt.autowrap());

  ::kill(job, SIGCONT);
  const PtyRun run = Collect(session, pty);
  guard.pids.clear();
  EXPECT_EQ(run.exit_status, 0) << test_support::Escaped(run.bytes);
  // What the terminal shows from the continuing on: a fresh alternate
  // screen, on which a frame draws the whole status screen.
  VtScreen resumed;
  resumed.Feed(run.bytes);
  const VtScreen::Grid* redrawn = FrameShowing(resumed, 9, 5, "Configuration file in use :");
  ASSERT_NE(redrawn, nullptr) << test_support::Escaped(run.bytes);
  EXPECT_EQ(resumed.Text(*redrawn, 2, 32, 18), "T.R.E.L.K. v: 3.55");
  EXPECT_EQ(resumed.Text(*redrawn, 1, 4, 2), "\u2553\u2500");
  EXPECT_EQ(resumed.Text(*redrawn, 20, 50, 15), "Writing Line #:");

  vt.Feed(run.bytes);
  EXPECT_FALSE(vt.on_alternate());
  EXPECT_TRUE(vt.cursor_visible());
  EXPECT_NE(vt.Row(1).find(" Thank you for using TRELK v:3.55"), std::string::npos) << vt.Row(1);
}

// Too small for the 80x25 status screen: the run goes as from cron, and the
// terminal gets the closing line alone.
TEST(ScreenRun, SmallTerminalGetsOnlyTheClosingLine) {
  for (const auto& [rows, columns] : {std::pair{24, 80}, std::pair{25, 79}}) {
    TempDir dir;
    WriteBoard(dir);
    Pty pty(rows, columns);
    const PtyRun run = Collect(StartOnPty(dir, pty), pty);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.bytes, " Thank you for using TRELK v:3.55 \r\n") << rows << "x" << columns;
  }
}

// The terminal's wishes: NO_COLOR (set and not empty) gets the status screen
// without a colour sequence, TERM=dumb the plain output.
TEST(ScreenRun, NoColorAndADumbTerminal) {
  struct Case {
    std::vector<std::string> environment;
    bool draws;
    bool colours;
  } const cases[] = {
      {{"NO_COLOR", "TERM=xterm"}, true, true},
      {{"NO_COLOR=", "TERM=xterm"}, true, true},  // empty: as if not set
      {{"NO_COLOR=1", "TERM=xterm"}, true, false},
      {{"NO_COLOR", "TERM=dumb"}, false, false},
      {{"NO_COLOR=1", "TERM=dumb"}, false, false},
  };
  for (const Case& c : cases) {
    const std::string name = c.environment[0] + " " + c.environment[1];
    TempDir dir;
    WriteBoard(dir);
    Pty pty(25, 80);
    const PtyRun run = Collect(StartOnPty(dir, pty, c.environment), pty);
    ASSERT_EQ(run.exit_status, 0) << name;
    if (!c.draws) {
      EXPECT_EQ(run.bytes, " Thank you for using TRELK v:3.55 \r\n") << name;
      continue;
    }
    // Colour sequences are ESC [ 0 ; ... m with the colours.
    EXPECT_EQ(run.bytes.find("\x1b[0;") != std::string::npos, c.colours)
        << name << ": " << test_support::Escaped(run.bytes);
    VtScreen vt;
    vt.Feed(run.bytes);
    const VtScreen::Grid* panel = FrameShowing(vt, 9, 5, "Configuration file in use :TRELK.CNF");
    ASSERT_NE(panel, nullptr) << name;
    EXPECT_EQ(vt.Text(*panel, 8, 4, 73), "\u2554" + Repeat(71, "\u2550") + "\u2557") << name;
    EXPECT_EQ(vt.At(*panel, 11, 30).background, c.colours ? 44 : vt.At(*panel, 16, 40).background)
        << name;
    EXPECT_FALSE(vt.on_alternate()) << name;
    EXPECT_EQ(vt.Row(1), " Thank you for using TRELK v:3.55") << name;
  }
}

}  // namespace
}  // namespace trelk
