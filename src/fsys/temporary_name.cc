/*
 * Builds names from strings and random bits alone; creating the file and meeting a clash are left
 * to the caller.
 */
#include "fsys/temporary_name.h"

#include <random>

namespace trelk {

std::string NameBeside(std::string_view target_path, std::string_view what) {
  const std::size_t slash = target_path.find_last_of('/');
  // Without a slash this is 0 and the folder part is empty: "a.txt" with "tmp-new" gives
  // ".a.txt.trelk-tmp-new".
  const std::size_t name = slash == std::string_view::npos ? 0 : slash + 1;
  std::string beside(target_path.substr(0, name));
  beside += '.';
  beside += target_path.substr(name);
  beside += ".trelk-";
  beside += what;
  return beside;
}

std::string UniqueTemporary() {
  std::random_device entropy;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string what = "tmp-";
  // The lowest four bits come first: 0x1f gives "f1000000".
  for (unsigned bits = entropy(), i = 0; i < 8; ++i, bits >>= 4) what += kHex[bits & 15u];
  return what;
}

}  // namespace trelk
