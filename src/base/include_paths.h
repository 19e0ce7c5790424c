// The include files the configuration names under its DisplayPath: the
// TITLE file, and each directory's own, named by the conference number less
// one and the directory number ("3.12"), as DOS paths.
#pragma once

#include <string>

#include "base/config.h"

namespace trelk {

std::string TitleIncludePath(const Configuration& config);
std::string NumberedIncludePath(const Configuration& config, int conference_number,
                                int directory_number);

}  // namespace trelk
