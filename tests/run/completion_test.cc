// The bash completion script, run by bash as a Tab press runs it: every long
// option a program's --help shows completes, and option values complete as
// what they are (a directory, a file, a user, a colour mode), with
// bash-completion loaded (where it is installed) and without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::TempDir;

const std::string kScript = std::string(TRELK_SOURCE_DIR) + "/completions/trelk.bash";
const std::string kBashCompletion = "/usr/share/bash-completion/bash_completion";

// The ways the script is loaded: by bash-completion's loader (when it is
// there) and sourced alone.
std::vector<bool> Loaders() {
  std::vector<bool> loaders = {false};
  if (!test_support::ReadHostFile(kBashCompletion).empty()) loaders.push_back(true);
  return loaders;
}

std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What a Tab press offers after words (the last is the word being
// completed), run in dir: COMPREPLY, one entry a line, sorted.
std::vector<std::string> Complete(const TempDir& dir, bool with_bash_completion,
                                  const std::string& program, std::vector<std::string> words) {
  words.insert(words.begin(), test_support::BuiltProgram(program));
  std::string line;
  std::string array;
  for (const std::string& w : words) {
    line += (line.empty() ? "" : " ") + w;
    array += " " + Quoted(w);
  }
  std::string function = "_trelk";
  if (program == "trelk-config") function = "_trelk_config";
  if (program == "trelk-view") function = "_trelk_view";
  const std::string script =
      (with_bash_completion ? ". " + Quoted(kBashCompletion) + "\n" : std::string()) + ". " +
      Quoted(kScript) + "\nCOMP_WORDS=(" + array +
      ")\nCOMP_CWORD=" + std::to_string(words.size() - 1) + "\nCOMP_LINE=" + Quoted(line) +
      "\nCOMP_POINT=${#COMP_LINE}\nCOMPREPLY=()\n" + function +
      "\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
  dir.Write("complete.sh", script);
  const auto result = test_support::RunProgram(
      "/bin/bash", {"--norc", "--noprofile", dir.Path("complete.sh")}, dir.path());
  EXPECT_EQ(result.exit_status, 0) << result.err;
  std::vector<std::string> offered;
  for (std::size_t pos = 0, end; (end = result.out.find('\n', pos)) != std::string::npos;
       pos = end + 1) {
    if (end > pos) offered.push_back(result.out.substr(pos, end - pos));
  }
  std::sort(offered.begin(), offered.end());
  return offered;
}

// Every long option named anywhere in a program's --help.
std::set<std::string> LongOptionsOfHelp(const TempDir& dir, const std::string& program) {
  const auto help =
      test_support::RunProgram(test_support::BuiltProgram(program), {"--help"}, dir.path());
  EXPECT_EQ(help.exit_status, 0);
  std::set<std::string> options;
  const std::regex option("--[a-z][a-z0-9-]*");
  for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), option);
       it != std::sregex_iterator(); ++it) {
    options.insert(it->str());
  }
  return options;
}

TEST(Completion, EveryLongOptionOfHelpCompletes) {
  TempDir dir;
  // Where a program's options are typed: trelk-config's --force after init.
  const struct {
    std::string program;
    std::vector<std::vector<std::string>> places;
  } programs[] = {
      {"trelk", {{"--"}, {"--board", "/", "--"}}},
      {"trelk-view", {{"--"}, {"--html", "--"}}},
      {"trelk-config", {{""}, {"init", "--"}}},
  };
  for (const bool loader : Loaders()) {
    for (const auto& p : programs) {
      SCOPED_TRACE(p.program + (loader ? " with bash-completion" : " alone"));
      const std::set<std::string> shown = LongOptionsOfHelp(dir, p.program);
      EXPECT_GE(shown.size(), 3u);
      std::set<std::string> completed;
      for (const auto& words : p.places) {
        for (const std::string& o : Complete(dir, loader, p.program, words)) completed.insert(o);
      }
      for (const std::string& option : shown) {
        EXPECT_TRUE(completed.count(option)) << option << " does not complete";
      }
    }
  }
}

TEST(Completion, OptionsAndValuesCompleteAsWhatTheyAre) {
  TempDir dir;
  dir.MakeDir("boards/main");
  dir.Write("boards/run.json", "{}");
  dir.Write("boards/TRELK.CNF", "");
  const struct {
    std::string program;
    std::vector<std::string> words;
    std::vector<std::string> offered;
  } cases[] = {
      {"trelk", {"--us"}, {"--user"}},
      {"trelk", {"--board", "boards/m"}, {"boards/main"}},
      {"trelk", {"--board=boards/m"}, {"boards/main"}},
      {"trelk", {"--summary", "boards/r"}, {"boards/run.json"}},
      {"trelk", {"--user", "roo"}, {"root"}},
      {"trelk", {"--drive", "boards/"}, {}},
      {"trelk", {"--new-files", ""}, {}},
      {"trelk", {"--quiet", "boards/"}, {}},  // the word names a configuration
      {"trelk-view", {"--color="}, {"always", "auto", "never"}},
      {"trelk-view", {"--color=n"}, {"never"}},
      {"trelk-view", {"--col"}, {"--color", "--color="}},
      {"trelk-view", {"--site", "boards/m"}, {"boards/main"}},
      {"trelk-view", {"--title", "boards/"}, {}},
      {"trelk-view", {"--html", "boards/r"}, {"boards/run.json"}},
      {"trelk-config", {"wr"}, {"write"}},
      {"trelk-config", {"show", "boards/T"}, {"boards/TRELK.CNF"}},
      {"trelk-config", {"init", "--f"}, {"--force"}},
  };
  for (const bool loader : Loaders()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.program + " " + ::testing::PrintToString(c.words) +
                   (loader ? " with bash-completion" : " alone"));
      EXPECT_EQ(Complete(dir, loader, c.program, c.words), c.offered);
    }
  }
}

}  // namespace
}  // namespace trelk
