/*
 * Joins each include file's name directly to DisplayPath without its trailing blanks; no separator
 * is added, so the setting must end in its own backslash.
 */
#include "base/include_paths.h"

#include "base/names.h"
#include "base/text_rules.h"

namespace trelk {

namespace {

std::string ShortNumber(int value) {
  // NumberString leads non-negative numbers with a blank, which would otherwise land inside the
  // file name.
  return std::string(TrimLeft(NumberString(static_cast<float>(value))));
}

}  // namespace

std::string TitleIncludePath(const Configuration& config) {
  return std::string(TrimRight(config.display_path)) + names::kTitleInclude;
}

std::string NumberedIncludePath(const Configuration& config, int conference_number,
                                int directory_number) {
  return std::string(TrimRight(config.display_path)) + ShortNumber(conference_number - 1) + "." +
         ShortNumber(directory_number);
}

}  // namespace trelk
