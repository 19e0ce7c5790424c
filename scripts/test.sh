#!/usr/bin/env bash
# Sets up, builds and runs the tests. Installs missing build tools with
# apt-get when run as root; otherwise says what to install.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_build_deps
BUILD_DIR=${BUILD_DIR:-build}
# Warnings are errors here, where the code is developed and tested (a plain
# cmake build leaves them warnings); CMAKE_ARGS may turn that off.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELK_WERROR=ON \
  ${CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" ${CTEST_ARGS:-}
