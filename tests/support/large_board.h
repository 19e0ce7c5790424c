// A large generated board, and the built program run on it as a child
// process that the test can signal.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/reliability_harness.h"

namespace trelk::test_support {

// A board of four conferences (X, Y, X, X) of 12 directories each, with
// listings of 150 to 700 lines, uploads, and every output on.
inline void WriteLargeBoard(const TempDir& dir) {
  ConfigValues config;
  config.make_bulletin = 'Y';
  config.make_dir_list = 'Y';
  config.title_include = 'Y';
  config.recent_uploads = 'Y';
  config.private_uploads = 'Y';
  config.make_all_files = 'Y';
  dir.Write("BBS/TRELK.CNF", ConfigRecordBytes(config));
  const std::vector<std::string> names = {"Main Board", "Games", "Utilities", "Graphics"};
  std::string table;
  for (std::size_t c = 0; c < names.size(); ++c) {
    const std::string n = std::to_string(c + 1);
    const std::string area = "AREA" + n;
    table += ConferenceRecordBytes({names[c], "C:\\" + area + "\\UPLOAD.TXT",
                                    "C:\\" + area + "\\PRIVATE.TXT", "C:\\BBS\\DIRS" + n + ".TXT",
                                    "C:\\BBS\\DIRS" + n + ".LST"});
    std::vector<DirValues> dirs;
    for (int d = 1; d <= 12; ++d) {
      const std::string file = "DIR" + std::to_string(d) + ".TXT";
      dirs.push_back({"C:\\" + area + "\\" + file, names[c] + " directory " + std::to_string(d)});
      const int lines = 150 + static_cast<int>((c * 12 + static_cast<std::size_t>(d)) * 37 % 550);
      dir.Write(area + "/" + file, SampleListing(file, d * 1000, lines));
    }
    dir.Write("BBS/DIRS" + n + ".LST", DirListFileBytes(dirs));
    dir.Write(area + "/UPLOAD.TXT", SampleListing("Uploads", 90000, 40));
    dir.Write(area + "/PRIVATE.TXT", SampleListing("Private", 95000, 10));
  }
  dir.Write("BBS/CNAMES.TKL", table);
  dir.Write("BBS/CONF.TKL", "XYXX");
  dir.Write("BBS/ALLFILES.TKL", "All the files\r\n");
  dir.Write("BBS/ALLFILES.END", "The end\r\n");
  dir.Write("BBS/GAMES.TKL", "Games head\r\n");
  dir.Write("BBS/GAMES.END", "Games end\r\n");
}

// The built program started in the board's main directory, not waited for;
// options go before the drive mappings.
inline pid_t Start(const std::string& root, const BoardLayout& layout,
                   const std::vector<std::string>& options = {}) {
  const std::string program = BuiltProgram("trelk");
  std::vector<std::string> args = {program};
  args.insert(args.end(), options.begin(), options.end());
  for (const std::string& a : layout.ProgramArgs(root)) args.push_back(a);
  const std::string cwd = root + "/" + layout.main_directory;
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (::chdir(cwd.c_str()) != 0 || null < 0) ::_exit(126);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

struct Ending {
  int exit_status = -1;  // -1: ended by a signal
  int signal = 0;
};

inline Ending Wait(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  Ending ending;
  if (WIFEXITED(status)) ending.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
  return ending;
}

inline Ending RunToEnd(const std::string& root, const BoardLayout& layout) {
  return Wait(Start(root, layout));
}

}  // namespace trelk::test_support
