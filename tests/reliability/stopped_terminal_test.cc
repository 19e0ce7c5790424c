// A run on a terminal whose output is stopped (Ctrl-S: tcflow TCOOFF), on a
// machine under load: SIGTERM and SIGINT still end it within a second, with
// the abort report's status and the summary's code 255 (what the stopped
// terminal cannot take is dropped), and a second signal ends it at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/board.h"
#include "support/process.h"
#include "support/pty_io.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::ConferenceValues;
using test_support::ConfigValues;
using test_support::TempDir;
using Clock = std::chrono::steady_clock;

// A board whose one listing reads for minutes: 256 GiB of NUL bytes on no
// disk space (the reader drops them).
void WriteSlowBoard(const TempDir& dir) {
  ConfigValues config;
  config.make_all_files = 'Y';
  config.make_dir_list = 'Y';
  dir.Write("BBS/TRELK.CNF", test_support::ConfigRecordBytes(config));
  dir.Write("BBS/CNAMES.TKL", test_support::ConferenceRecordBytes(
                                  ConferenceValues{"Main", "", "", "MAINDIRS.TXT", "DIRS.LST"}));
  dir.Write("BBS/CONF.TKL", "X");
  dir.Write("BBS/DIRS.LST", test_support::DirListFileBytes({{"HUGE.LST", "A huge listing"}}));
  const int fd = ::open(dir.Path("BBS/HUGE.LST").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, off_t{256} << 30), 0);
  ::close(fd);
}

// Busy threads on every other core while the test runs.
class Load {
 public:
  Load() {
    const unsigned n = std::max(2U, std::thread::hardware_concurrency() / 2);
    for (unsigned i = 0; i < n; ++i) {
      threads_.emplace_back([this] {
        volatile std::uint64_t spin = 0;
        while (!done_) spin = spin + 1;
      });
    }
  }
  ~Load() {
    done_ = true;
    for (std::thread& t : threads_) t.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::vector<std::thread> threads_;
};

struct Case {
  const char* name;
  bool stopped_from_start;  // else stopped once the run is under way
  int signo;
  int signals;      // how many are sent, 50 ms apart
  int exit_status;  // 1 after the abort report; 128 + signo for the second signal
};

TEST(StoppedTerminal, ASignalEndsTheRunWithinASecond) {
  const Case cases[] = {
      {"SIGTERM, stopped once the screen is up", false, SIGTERM, 1, 1},
      {"SIGINT, stopped once the screen is up", false, SIGINT, 1, 1},
      {"SIGTERM, stopped before the first frame", true, SIGTERM, 1, 1},
      {"two SIGTERMs, stopped before the first frame", true, SIGTERM, 2, 128 + SIGTERM},
      {"two SIGINTs, stopped once the screen is up", false, SIGINT, 2, 128 + SIGINT},
  };
  const std::string program = test_support::BuiltProgram("trelk");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteSlowBoard(dir);
    const std::string summary = dir.Path("summary.json");
    test_support::Pty pty(25, 80);
    if (c.stopped_from_start) {
      ASSERT_EQ(::tcflow(pty.slave(), TCOOFF), 0);
    }
    // Whatever the terminal lets through is read, as a terminal would.
    std::atomic<bool> reading{true};
    std::thread reader([&] {
      while (reading) test_support::ReadPty(pty.master(), 20);
    });
    const Load load;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setsid();
      const int tty = ::open(pty.slave_name().c_str(), O_RDWR);
      if (tty < 0 || ::chdir(dir.Path("BBS").c_str()) != 0) ::_exit(126);
      ::dup2(tty, 0);
      ::dup2(tty, 1);
      ::dup2(tty, 2);
      ::execl(program.c_str(), program.c_str(), "--summary", summary.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    if (!c.stopped_from_start) {
      ASSERT_EQ(::tcflow(pty.slave(), TCOOFF), 0);
      // Long enough for the run to meet the stopped terminal with a frame.
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the run ended before the signal";
    const auto sent = Clock::now();
    for (int i = 0; i < c.signals; ++i) {
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ::kill(pid, c.signo);
    }
    bool ended = false;
    while (Clock::now() - sent < std::chrono::seconds(5)) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto took = Clock::now() - sent;
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    ::tcflow(pty.slave(), TCOON);
    reading = false;
    reader.join();

    ASSERT_TRUE(ended) << "the run was still there 5 s after the signal";
    EXPECT_LT(took, std::chrono::seconds(1))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), c.exit_status);
    if (c.signals == 1) {
      const auto record = nlohmann::json::parse(test_support::ReadHostFile(summary));
      EXPECT_EQ(record["exit_status"], 1);
      EXPECT_EQ(record["failure"]["code"], 255);
    }
  }
}

// Cron's way: no terminal, standard error a pipe that nobody reads and
// that is full already. The abort report cannot go out, and the run still
// ends within a second with its status and its summary.
TEST(StoppedTerminal, AFullPipeThatNobodyReadsNeverHoldsTheRun) {
  TempDir dir;
  WriteSlowBoard(dir);
  const std::string summary = dir.Path("summary.json");
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Filled through an opening of its own, so that only that one is
  // non-blocking: the program's stays as a pipe normally is.
  const int filler = ::open(("/proc/self/fd/" + std::to_string(fds[1])).c_str(), O_WRONLY);
  ASSERT_GE(filler, 0);
  ASSERT_EQ(::fcntl(filler, F_SETFL, O_NONBLOCK), 0);
  const std::string block(4096, 'x');
  while (::write(filler, block.data(), block.size()) > 0) {
  }
  ::close(filler);
  const std::string program = test_support::BuiltProgram("trelk");
  const Load load;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::chdir(dir.Path("BBS").c_str()) != 0) ::_exit(126);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(fds[1], 2);
    ::execl(program.c_str(), program.c_str(), "--summary", summary.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  ::close(fds[1]);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the run ended before the signal";
  const auto sent = Clock::now();
  ::kill(pid, SIGTERM);
  bool ended = false;
  while (!ended && Clock::now() - sent < std::chrono::seconds(5)) {
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const auto took = Clock::now() - sent;
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ::close(fds[0]);
  ASSERT_TRUE(ended) << "the run was still there 5 s after the signal";
  EXPECT_LT(took, std::chrono::seconds(1))
      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const auto record = nlohmann::json::parse(test_support::ReadHostFile(summary));
  EXPECT_EQ(record["failure"]["code"], 255);
}

}  // namespace
}  // namespace trelk
