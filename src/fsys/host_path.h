// Host paths as text.
#pragma once

#include <string>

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

}  // namespace trelk
