// However a run is busy, SIGINT or SIGTERM gets the abort report within a
// second: in a long file of directory records that need no writing (each
// blank record is passed over, so no output is ever flushed), and in a
// listing that reads for minutes (a huge sparse file of NUL bytes, which the
// reader drops). The measured time runs from the signal to the exit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/board.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::ConferenceValues;
using test_support::ConfigValues;
using test_support::TempDir;
using Clock = std::chrono::steady_clock;

// A sparse file of size bytes, all zero, that takes no room on the disk.
void WriteSparse(const std::string& path, off_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::ftruncate(fd, size), 0) << path;
  ::close(fd);
}

// Conference 1 with the directory list file DIRS.LST; the test fills it in.
void WriteBoard(const TempDir& dir) {
  ConfigValues config;
  config.make_all_files = 'Y';
  config.make_dir_list = 'Y';
  dir.Write("BBS/TRELK.CNF", test_support::ConfigRecordBytes(config));
  dir.Write("BBS/CNAMES.TKL", test_support::ConferenceRecordBytes(
                                  ConferenceValues{"Main", "", "", "MAINDIRS.TXT", "DIRS.LST"}));
  dir.Write("BBS/CONF.TKL", "X");
}

struct Stopped {
  int exit_status = -1;
  Clock::duration after_signal{};
  std::string err;
};

// Starts the program, sends signo once it has run for a while, and waits.
Stopped StopAfter(const TempDir& dir, int signo, std::chrono::milliseconds wait) {
  const std::string program = test_support::BuiltProgram("trelk");
  const std::string err_path = dir.Path("stderr.txt");
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::chdir(dir.Path("BBS").c_str()) != 0 || null < 0 || err < 0) ::_exit(126);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(err, 2);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  Stopped stopped;
  if (pid < 0) return stopped;
  std::this_thread::sleep_for(wait);
  int status = 0;
  if (::waitpid(pid, &status, WNOHANG) == pid) {
    stopped.err = "the run ended before the signal: " + test_support::ReadHostFile(err_path);
    return stopped;
  }
  const auto sent = Clock::now();
  ::kill(pid, signo);
  while (::waitpid(pid, &status, 0) < 0) {
  }
  stopped.after_signal = Clock::now() - sent;
  if (WIFEXITED(status)) stopped.exit_status = WEXITSTATUS(status);
  stopped.err = test_support::ReadHostFile(err_path);
  return stopped;
}

void ExpectReportWithinASecond(const Stopped& stopped) {
  EXPECT_EQ(stopped.exit_status, 1) << stopped.err;
  EXPECT_NE(stopped.err.find("Error  255  occured"), std::string::npos) << stopped.err;
  EXPECT_LT(stopped.after_signal, std::chrono::seconds(1))
      << std::chrono::duration_cast<std::chrono::milliseconds>(stopped.after_signal).count()
      << " ms after the signal";
}

TEST(InterruptLatency, ALongFileOfBlankDirectoryRecords) {
  for (int signo : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signo);
    TempDir dir;
    WriteBoard(dir);
    // Two million blank records of 96 bytes: each one is passed over, and
    // nothing is written while the run goes through them.
    WriteSparse(dir.Path("BBS/DIRS.LST"), off_t{2000000} * 96);
    ExpectReportWithinASecond(StopAfter(dir, signo, std::chrono::milliseconds(1500)));
    // Once the pass has begun, the directory list holds its head: a writer
    // stopped by a signal writes what it holds, as after any failure.
    if (dir.Exists("BBS/MAINDIRS.TXT")) {
      EXPECT_FALSE(dir.Read("BBS/MAINDIRS.TXT").empty());
    }
  }
}

TEST(InterruptLatency, AListingThatReadsForMinutes) {
  TempDir dir;
  WriteBoard(dir);
  dir.Write("BBS/DIRS.LST", test_support::DirListFileBytes({{"HUGE.LST", "A huge listing"}}));
  // 256 GiB of NUL bytes on no disk space: the reader drops them all.
  WriteSparse(dir.Path("BBS/HUGE.LST"), off_t{256} << 30);
  ExpectReportWithinASecond(StopAfter(dir, SIGTERM, std::chrono::milliseconds(400)));
}

}  // namespace
}  // namespace trelk
