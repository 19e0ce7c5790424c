// Running a built program in a directory, capturing what it prints.
#pragma once

#include <string>
#include <vector>

namespace trelk::testing {

struct ProgramResult {
  int exit_status = -1;  // -1 when it did not exit normally
  int signal = 0;
  std::string out;
  std::string err;
};

// Runs program with args in directory cwd, stdin from /dev/null.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd);

// The path of a program built beside the tests (TRELK_BINARY_DIR).
std::string BuiltProgram(const std::string& name);

}  // namespace trelk::testing
