/*
 * Runs a program in a forked child and hands back how it ended and what it printed. The child sets
 * directory, environment and standard streams before exec; the parent waits, then reads the two
 * capture files. Because output goes to files, the child cannot block on a full pipe during that
 * wait.
 */
#include "support/process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "support/temp_dir.h"

namespace trelk::test_support {

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd) {
  return RunProgram(program, args, cwd, ProgramSetup{});
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd, const ProgramSetup& setup) {
  TempDir capture;
  const std::string out_path = capture.Path("out");
  const std::string err_path = capture.Path("err");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Setup failures exit with 126 and a failed exec with 127, so callers see them as ordinary
    // exit statuses.
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::unsetenv("NO_COLOR");
    ::unsetenv("CLICOLOR_FORCE");
    for (const std::string& change : setup.environment) {
      // Splits at the first '=': "A=B=C" sets A to "B=C", and "A=" sets it empty.
      const std::size_t equals = change.find('=');
      if (equals == std::string::npos) {
        ::unsetenv(change.c_str());
      } else {
        ::setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
      }
    }
    // Opened after chdir, so a relative stdin_path is resolved against cwd.
    const int in = ::open(setup.stdin_path.c_str(), O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  // Retries when a signal interrupts the wait.
  while (::waitpid(pid, &status, 0) < 0) {
  }
  ProgramResult result;
  // Exit 3 gives exit_status 3, signal 0; death by signal 9 leaves exit_status -1.
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.out = ReadHostFile(out_path);
  result.err = ReadHostFile(err_path);
  return result;
}

std::string BuiltProgram(const std::string& name) {
  return std::string(TRELK_BINARY_DIR) + "/" + name;
}

}  // namespace trelk::test_support
