/*
 * Builds the text of --version as one string that ends its own last line, so a caller prints it
 * with nothing added.
 */
#include "run/version_text.h"

#include "base/version.h"

namespace trelk {

std::string VersionText(std::string_view program) {
  return std::string(program) + " " + std::string(kVersionNumber) +
         "\n"
         "Copyright (c) 2026 the trelk developers\n"
         "License: MIT. This is free software: you may change and share it; there is NO\n"
         "WARRANTY, to the extent permitted by law.\n";
}

}  // namespace trelk
