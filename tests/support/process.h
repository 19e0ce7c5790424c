// Running a built program in a directory, capturing what it prints.
#pragma once

#include <string>
#include <vector>

namespace trelk::test_support {

struct ProgramResult {
  int exit_status = -1;  // -1 when it did not exit normally
  int signal = 0;
  std::string out;
  std::string err;
};

// What a program starts with besides its arguments.
struct ProgramSetup {
  // Changes to the tests' environment: "NAME=VALUE" sets NAME, "NAME" removes it.
  std::vector<std::string> environment;
  std::string stdin_path = "/dev/null";
};

// Runs program with args in directory cwd, stdin from /dev/null. Its output
// goes to files, yet the tests pin the viewer's colours: the program runs with
// CLICOLOR_FORCE=1 and without NO_COLOR (setup.environment can change that).
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd);
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd, const ProgramSetup& setup);

// The path of a program built beside the tests (TRELK_BINARY_DIR).
std::string BuiltProgram(const std::string& name);

}  // namespace trelk::test_support
