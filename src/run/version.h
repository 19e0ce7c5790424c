// What "--version" prints for each of the tools: the name, the version and
// the licence.
#pragma once

#include <string>
#include <string_view>

namespace trelk {

// The tools' version; the build's project version is the same number.
inline constexpr std::string_view kToolVersion = "3.55";

// Three lines: "PROGRAM 3.55", the copyright and the licence.
std::string VersionText(std::string_view program);

}  // namespace trelk
