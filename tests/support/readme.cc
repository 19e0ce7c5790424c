/*
 * Cuts an indented example out of the README, from the line after the marker to the first line
 * lacking four blanks.
 */
#include "support/readme.h"

#include "support/temp_dir.h"

namespace trelk::test_support {

std::string ReadmeExample(std::string_view marker) {
  const std::string readme = ReadHostFile(std::string(TRELK_SOURCE_DIR) + "/README.md");
  const std::size_t line = readme.find(marker);
  if (line == std::string::npos) return {};
  std::string block;
  for (std::size_t at = readme.find('\n', line) + 1; readme.compare(at, 4, "    ") == 0;) {
    std::size_t end = readme.find('\n', at);
    // Without a final newline, at becomes readme.size() and the next compare ends the loop.
    if (end == std::string::npos) end = readme.size() - 1;
    block += readme.substr(at + 4, end + 1 - (at + 4));
    at = end + 1;
  }
  return block;
}

}  // namespace trelk::test_support
