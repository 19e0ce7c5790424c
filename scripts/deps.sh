# Sourced by the set-up scripts: makes sure the build tools are there.
ensure_build_deps() {
  local need=()
  command -v cmake >/dev/null || need+=(cmake)
  command -v ninja >/dev/null || need+=(ninja-build)
  command -v g++ >/dev/null || need+=(g++)
  [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
  [ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)  # --summary's JSON
  command -v scdoc >/dev/null || need+=(scdoc)  # the manual pages
  # Tests: the site's Atom feed read by a strict XML parser, a closed pipe,
  # the sample board's generator.
  [ -x /usr/bin/python3 ] || need+=(python3)
  if [ ${#need[@]} -gt 0 ]; then
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
      echo "Installing: ${need[*]}" >&2
      DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
    else
      echo "Please install: ${need[*]} (for instance: sudo apt-get install ${need[*]})" >&2
      exit 1
    fi
  fi
}
