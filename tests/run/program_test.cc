// The built program on a small board with drive-letter paths: the files a
// complete run makes, and a run that stops half way through.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/board.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::ConferenceValues;
using test_support::ConfigValues;
using test_support::CrLf;
using test_support::DirValues;
using test_support::ListingLine;
using test_support::TempDir;

const std::string kListing =
    CrLf({"   Files of the first directory", ListingLine("ONE.ZIP", "1000", "03-01-94", "One"),
          ListingLine("TWO.ZIP", "2000", "03-02-94", "Two")});

// Board on drive C: (the temp dir); conference 1 lists FILES\DIR1.TXT, the
// second conference writes its directory list file into second_out.
void WriteBoard(const TempDir& dir, const std::string& second_out) {
  ConfigValues config;
  config.make_bulletin = 'Y';
  config.make_dir_list = 'Y';
  config.make_all_files = 'Y';
  config.recent_uploads = 'N';
  config.private_uploads = 'N';
  dir.Write("BBS/TRELK.CNF", test_support::ConfigRecordBytes(config));
  dir.Write("BBS/CNAMES.TKL",
            test_support::ConferenceRecordBytes(ConferenceValues{
                "Main Board", "", "", "C:\\BBS\\DIRS1.TXT", "C:\\BBS\\DIRS1.LST"}) +
                test_support::ConferenceRecordBytes(
                    ConferenceValues{"Second", "", "", second_out, "C:\\BBS\\DIRS2.LST"}));
  dir.Write("BBS/CONF.TKL", "XX");
  dir.Write("BBS/DIRS1.LST",
            test_support::DirListFileBytes({DirValues{"C:\\FILES\\DIR1.TXT", "First directory"}}));
  dir.Write("BBS/DIRS2.LST", "");
  dir.Write("FILES/DIR1.TXT", kListing);
}

std::vector<std::string> Args(const TempDir& dir) { return {"--drive", "C:=" + dir.path()}; }

TEST(Program, CompleteRunOnASmallBoard) {
  TempDir dir;
  WriteBoard(dir, "C:\\BBS\\DIRS2.TXT");
  const auto result =
      test_support::RunProgram(test_support::BuiltProgram("trelk"), Args(dir), dir.Path("BBS"));
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, " Thank you for using TRELK v:3.55 \n");
  EXPECT_EQ(result.err, "");

  // The listing got its include line (the DOS path) and kept a backup.
  EXPECT_EQ(dir.Read("FILES/DIR1.TXT.BAK"), kListing);
  const std::string listing = dir.Read("FILES/DIR1.TXT");
  EXPECT_EQ(listing.rfind("%C:\\FILES\\TRELK\\DIR1.TXT.TKL\r\n", 0), 0u) << listing;
  EXPECT_NE(listing.find(ListingLine("ONE.ZIP", "1000", "03-01-94", "One")), std::string::npos);
  EXPECT_TRUE(dir.Exists("FILES/TRELK/DIR1.TXT.TKL"));

  const std::string master = dir.Read("BBS/ALLFILES.TXT");
  EXPECT_NE(master.find(ListingLine("TWO.ZIP", "2000", "03-02-94", "Two")), std::string::npos);
  EXPECT_NE(master.find("First directory"), std::string::npos);
  EXPECT_FALSE(dir.Exists("BBS/ALLFILES"));
  EXPECT_FALSE(dir.Exists("BBS/TEMP.NDX"));
  EXPECT_NE(dir.Read("BBS/BULLETIN.TXT").find("First directory"), std::string::npos);
  EXPECT_NE(dir.Read("BBS/DIRS1.TXT").find("First directory"), std::string::npos);
  EXPECT_TRUE(dir.Exists("BBS/DIRS2.TXT"));
}

// The second conference's directory list file cannot be created: the run
// stops through the abort report after the first conference was done, and
// what that conference wrote stays.
TEST(Program, AbortHalfWayReportsOnStderrAndKeepsWhatWasDone) {
  TempDir dir;
  WriteBoard(dir, "C:\\NOWHERE\\DIRS2.TXT");
  const auto result =
      test_support::RunProgram(test_support::BuiltProgram("trelk"), Args(dir), dir.Path("BBS"));
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "");
  const std::string err = result.err;
  EXPECT_EQ(err.rfind("Program has aborted abnormally.  The following data was found!\n\n"
                      "Configuration file :TRELK.CNF\n"
                      "Path to Cnames:" +
                          dir.Path("BBS/CNAMES.TKL") +
                          "\n\n"
                          "I was currently processing :C:\\FILES\\DIR1.TXT" +
                          std::string(13, ' ') +
                          "\nWhich had a backup file called :C:\\FILES\\DIR1.TXT.BAK\n",
                      0),
            0u)
      << err;
  EXPECT_NE(err.find("I had also opened this file :C:\\NOWHERE\\DIRS2.TXT"), std::string::npos)
      << err;
  EXPECT_NE(err.find("\n\nError  76  occured\n"), std::string::npos) << err;
  EXPECT_EQ(err.find('\x1b'), std::string::npos);

  const std::string listing = dir.Read("FILES/DIR1.TXT");
  EXPECT_EQ(listing.rfind("%C:\\FILES\\TRELK\\DIR1.TXT.TKL\r\n", 0), 0u) << listing;
  // Nothing was joined, and the MasterListing's parts and the Bulletin the
  // run was writing went with it: no part or temporary stays behind.
  EXPECT_FALSE(dir.Exists("BBS/ALLFILES"));
  EXPECT_FALSE(dir.Exists("BBS/TEMP.NDX"));
  EXPECT_FALSE(dir.Exists("BBS/ALLFILES.TXT"));
  EXPECT_FALSE(dir.Exists("BBS/BULLETIN.TXT"));
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path("BBS"))) {
    EXPECT_EQ(entry.path().filename().string().find("trelk-tmp"), std::string::npos)
        << entry.path();
  }
}

// With stderr a file (a journal, a cron mail) the abort report is followed
// by its one-line form, which names the failure and its file.
TEST(Program, TheAbortReportEndsWithOneLineForTheLog) {
  const struct {
    std::string second_out;
    std::string word;  // the configuration's
    std::string line;
  } cases[] = {
      {"C:\\NOWHERE\\DIRS2.TXT", "",
       "trelk: error 76: create: No such file or directory (C:\\NOWHERE\\DIRS2.TXT)"},
      {"C:\\BBS\\DIRS2.TXT", "west",
       "trelk: error 0: the configuration file is missing or empty: No such file or directory "
       "(TRELKWEST.CNF)"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteBoard(dir, c.second_out);
    std::vector<std::string> args = Args(dir);
    if (!c.word.empty()) args.push_back(c.word);
    const auto result =
        test_support::RunProgram(test_support::BuiltProgram("trelk"), args, dir.Path("BBS"));
    EXPECT_EQ(result.exit_status, 1);
    const std::string ending = " occured\n" + c.line + "\n";
    ASSERT_GE(result.err.size(), ending.size()) << result.err;
    EXPECT_EQ(result.err.substr(result.err.size() - ending.size()), ending) << result.err;
  }
}

// Standard output on a full disk: a write that fails is a failure, said in
// one line on stderr, in each program.
TEST(Program, AFailedWriteOfStandardOutputIsNoSuccess) {
  TempDir dir;
  WriteBoard(dir, "C:\\BBS\\DIRS2.TXT");
  std::vector<std::string> run = Args(dir);
  const struct {
    std::string program;
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {"trelk", run, 4},
      {"trelk", {"--help"}, 4},
      {"trelk", {"--version"}, 4},
      {"trelk-config", {"show", dir.Path("BBS/TRELK.CNF")}, 1},
      {"trelk-config", {"--help"}, 1},
      {"trelk-view", {"--help"}, 1},
      {"trelk-view", {"--drive", "C:=" + dir.path(), dir.Path("FILES/DIR1.TXT")}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program + " " + c.args.front());
    std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" >/dev/full",
                                     test_support::BuiltProgram(c.program)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto result = test_support::RunProgram("/bin/sh", args, dir.Path("BBS"));
    EXPECT_EQ(result.exit_status, c.status) << result.err;
    EXPECT_EQ(result.err, c.program + ": cannot write standard output: No space left on device\n");
  }
  // The run itself completed.
  EXPECT_EQ(dir.Read("FILES/DIR1.TXT").rfind("%C:\\FILES\\TRELK\\DIR1.TXT.TKL\r\n", 0), 0u);
}

// Runs program in cwd with standard output (and, with err_closed, standard
// error too) a pipe whose reading end is closed; else stderr goes to a file.
test_support::ProgramResult RunIntoClosedPipe(const std::string& program,
                                              const std::vector<std::string>& args,
                                              const std::string& cwd, bool err_closed) {
  TempDir capture;
  const std::string err_path = capture.Path("err");
  int fds[2];
  if (::pipe(fds) != 0) return {};
  ::close(fds[0]);  // nobody reads
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    if (::chdir(cwd.c_str()) != 0 || err < 0 || in < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(fds[1], 1);
    ::dup2(err_closed ? fds[1] : err, 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  test_support::ProgramResult result;
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.err = test_support::ReadHostFile(err_path);
  return result;
}

// Standard output (or both streams) a pipe that nobody reads any more, as
// behind a `head` that quit: no program dies of SIGPIPE; a run finishes its
// files, and each program says so in one line where stderr still works,
// with the exit status of a failed output.
TEST(Program, AClosedPipeAtStandardOutputIsAFailedWriteNotADeath) {
  TempDir dir;
  WriteBoard(dir, "C:\\BBS\\DIRS2.TXT");
  std::vector<std::string> run = Args(dir);
  std::vector<std::string> stats = run;
  stats.push_back("--stats");
  const std::string listing = dir.Path("FILES/DIR1.TXT");
  const struct {
    std::string program;
    std::vector<std::string> args;
    bool err_closed;
    int status;
  } cases[] = {
      {"trelk", stats, false, 4},
      {"trelk", stats, true, 4},
      {"trelk", {"--help"}, false, 4},
      {"trelk", {"--version"}, false, 4},
      {"trelk-config", {"show", dir.Path("BBS/TRELK.CNF")}, false, 1},
      {"trelk-config", {"--help"}, false, 1},
      {"trelk-view", {"--help"}, false, 1},
      {"trelk-view", {"--version"}, false, 1},
      {"trelk-view", {"--drive", "C:=" + dir.path(), "--html", listing}, false, 1},
      {"trelk-view", {"--drive", "C:=" + dir.path(), "--html", listing}, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program + " " + c.args.back() + (c.err_closed ? " (stderr closed too)" : ""));
    const auto result = RunIntoClosedPipe(test_support::BuiltProgram(c.program), c.args,
                                          dir.Path("BBS"), c.err_closed);
    EXPECT_EQ(result.signal, 0) << "killed by a signal";
    EXPECT_EQ(result.exit_status, c.status) << result.err;
    EXPECT_EQ(result.err,
              c.err_closed ? "" : c.program + ": cannot write standard output: Broken pipe\n");
  }
  // Each run completed: the listing has its include line, and the master
  // listing was joined.
  EXPECT_EQ(dir.Read("FILES/DIR1.TXT").rfind("%C:\\FILES\\TRELK\\DIR1.TXT.TKL\r\n", 0), 0u);
  EXPECT_TRUE(dir.Exists("BBS/ALLFILES.TXT"));
}

}  // namespace
}  // namespace trelk
