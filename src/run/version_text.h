// What "--version" prints for each of the tools: the name, the version and
// the licence.
#pragma once

#include <string>
#include <string_view>

namespace trelk {

// Three lines: "PROGRAM 3.55", the copyright and the licence.
std::string VersionText(std::string_view program);

}  // namespace trelk
