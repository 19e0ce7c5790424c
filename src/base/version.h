// The program's version, in the forms its files and screens show.
#pragma once

#include <string_view>

namespace trelk {

// The build checks that CMakeLists.txt's project() VERSION is this number.
inline constexpr std::string_view kVersionNumber = "3.55";
// The version text of the HeaderFiles, the listing pages and the closing screen.
inline constexpr std::string_view kVersionText = " TRELK v:3.55 ";
// The title window's line.
inline constexpr std::string_view kVersionTitle = "T.R.E.L.K. v: 3.55";

static_assert(kVersionText.substr(9, 4) == kVersionNumber);
static_assert(kVersionTitle.substr(14) == kVersionNumber);

}  // namespace trelk
