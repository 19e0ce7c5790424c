// The nightly service's command (examples/systemd/trelk@.service) as systemd
// runs it, on a copy of the sample board: its settings come from the
// environment, the site is rebuilt quietly after a complete run, and only
// then.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::TempDir;

// The unit's lines, each continuation ("\" at a line's end) joined as
// systemd joins it.
std::vector<std::string> UnitLines() {
  const std::string text = test_support::ReadHostFile(std::string(TRELK_SOURCE_DIR) +
                                                      "/examples/systemd/trelk@.service");
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t pos = 0, end; pos < text.size(); pos = end + 1) {
    end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string piece = text.substr(pos, end - pos);
    if (!piece.empty() && piece.back() == '\\') {
      line += piece.substr(0, piece.size() - 1) + " ";
      continue;
    }
    lines.push_back(line + piece);
    line.clear();
  }
  return lines;
}

// What /bin/sh -c is given by ExecStart= for the instance: specifiers and
// "$$" resolved, the programs those of this build.
std::string ServiceScript(const std::string& instance) {
  std::string exec;
  for (const std::string& line : UnitLines()) {
    if (line.rfind("ExecStart=", 0) == 0) exec = line.substr(10);
  }
  const std::string shell = "/bin/sh -c '";
  EXPECT_EQ(exec.rfind(shell, 0), 0u) << exec;
  EXPECT_EQ(exec.back(), '\'') << exec;
  std::string script = exec.substr(shell.size(), exec.size() - shell.size() - 1);
  EXPECT_EQ(script.find('\''), std::string::npos) << "a quote inside the script: " << script;
  const auto replace_all = [&](const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = script.find(from, at)) != std::string::npos; at += to.size()) {
      script.replace(at, from.size(), to);
    }
  };
  replace_all("%i", instance);
  replace_all("$$", "$");
  replace_all("/usr/bin/", std::string(TRELK_BINARY_DIR) + "/");
  return script;
}

TEST(SystemdService, RunsTheBoardThenRebuildsItsSite) {
  namespace fs = std::filesystem;
  const struct Case {
    std::string name;
    std::string drives;
    std::string options;
    bool site;
    bool hold_lock;
    int status;
    bool new_files;
  } cases[] = {
      {"a run and its site", "C:=BOARD", "", true, false, 0, false},
      {"two drives and options", "C:=BOARD  D:=BOARD/FILES", "--new-files 14 --stats", true, false,
       0, true},
      {"no site set", "C:=BOARD", "", false, false, 0, false},
      {"a run that stops", "D:=BOARD", "", true, false, 1, false},
      {"the board locked by another run", "C:=BOARD", "", true, true, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string board = dir.Path("bbs");
    fs::copy(fs::path(TRELK_SOURCE_DIR) / "examples" / "board", board, fs::copy_options::recursive);
    std::string drives = c.drives;
    for (std::size_t at; (at = drives.find("BOARD")) != std::string::npos;) {
      drives.replace(at, 5, board);
    }
    int lock = -1;
    if (c.hold_lock) {
      lock = ::open((board + "/BBS/TRELK.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
      ASSERT_GE(lock, 0);
      ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    }
    test_support::ProgramSetup setup;
    setup.environment = {"TRELK_BOARD=" + board + "/BBS", "TRELK_DRIVES=" + drives,
                         "TRELK_OPTIONS=" + c.options,
                         "TRELK_SITE=" + (c.site ? board + "/www" : std::string())};
    const auto result =
        test_support::RunProgram("/bin/sh", {"-c", ServiceScript("bbs")}, dir.path(), setup);
    if (lock >= 0) ::close(lock);
    EXPECT_EQ(result.exit_status, c.status) << result.err;
    // Nothing for the journal from a good run, not even the site's count
    // (--stats is the sysop's own wish).
    if (c.options.find("--stats") == std::string::npos) {
      EXPECT_EQ(result.out, "");
    }
    if (c.status == 0) {
      EXPECT_EQ(result.err, "");
    }
    EXPECT_EQ(fs::exists(board + "/BBS/ALLFILES.TXT"), c.status == 0);
    EXPECT_EQ(fs::exists(board + "/BBS/NEWFILES.TXT"), c.new_files);
    EXPECT_EQ(fs::exists(board + "/www/index.html"), c.site && c.status == 0);
    EXPECT_FALSE(fs::exists(dir.Path("ALLFILES.TXT")));
  }
}

// The settings the unit names are the ones the command reads, with a
// default for each, and the example settings file sets each of them.
TEST(SystemdService, DefaultsAndTheExampleFileCoverEverySetting) {
  std::string environment;
  std::string environment_file;
  for (const std::string& line : UnitLines()) {
    if (line.rfind("Environment=", 0) == 0) environment = line;
    if (line.rfind("EnvironmentFile=", 0) == 0) environment_file = line;
  }
  EXPECT_EQ(environment_file, "EnvironmentFile=-/etc/trelk/%i.conf");
  const std::string example =
      test_support::ReadHostFile(std::string(TRELK_SOURCE_DIR) + "/examples/systemd/trelk.conf");
  const std::string script = ServiceScript("bbs");
  for (const char* name : {"TRELK_BOARD", "TRELK_DRIVES", "TRELK_OPTIONS", "TRELK_SITE"}) {
    EXPECT_NE(environment.find(std::string(name) + "="), std::string::npos) << name;
    EXPECT_NE(example.find(std::string("\n") + name + "="), std::string::npos) << name;
    EXPECT_NE(script.find(std::string("$") + name), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace trelk
