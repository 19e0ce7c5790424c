// The README's examples, for tests that hold the program to its own words.
#pragma once

#include <string>
#include <string_view>

namespace trelk::test_support {

// The indented block (four blanks a line) that follows the README's line
// holding marker, without its indent; "" when there is no such line.
std::string ReadmeExample(std::string_view marker);

}  // namespace trelk::test_support
