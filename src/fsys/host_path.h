// Host paths as text.
#pragma once

#include <deque>
#include <string>
#include <string_view>

namespace trelk {

// The directory holding host_path: "." for a bare name, "/" for a name at the root.
inline std::string HostParentOf(const std::string& host_path) {
  const std::size_t slash = host_path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host_path.substr(0, slash);
}

// host_path's last component: the whole of a bare name.
inline std::string HostNameOf(const std::string& host_path) {
  const std::size_t slash = host_path.find_last_of('/');
  return slash == std::string::npos ? host_path : host_path.substr(slash + 1);
}

// Puts the components of path ("/" separated, empty ones dropped) in front of
// the parts still to walk: a walk that meets a symbolic link goes on through
// its target's components before the rest.
inline void PushFrontParts(std::deque<std::string>& parts, std::string_view path) {
  std::deque<std::string> split;
  std::size_t begin = 0;
  while (begin <= path.size()) {
    std::size_t end = path.find('/', begin);
    if (end == std::string_view::npos) end = path.size();
    if (end > begin) split.emplace_back(path.substr(begin, end - begin));
    begin = end + 1;
  }
  parts.insert(parts.begin(), split.begin(), split.end());
}

}  // namespace trelk
