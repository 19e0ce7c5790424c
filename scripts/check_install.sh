#!/usr/bin/env bash
# Installs a built tree the two ways a sysop gets trelk and runs what was
# installed: into a scratch prefix (cmake --install, with DESTDIR too), and
# as the Debian package (cpack, dpkg -i, then dpkg -r). The package part
# needs root; it is passed over otherwise.
#
#   scripts/check_install.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/trelk-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() { echo "check_install: $*" >&2; exit 1; }

# The installed programs on a copy of the installed sample board.
run_installed() {
  local bin=$1 doc=$2
  "$bin/trelk" --version | head -n 1 | grep -qx 'trelk [0-9.]*' || fail "$bin/trelk --version"
  "$bin/trelk-config" --version | grep -q '^License: MIT' || fail "$bin/trelk-config --version"
  "$bin/trelk-view" -V >/dev/null || fail "$bin/trelk-view -V"
  local board="$scratch/board"
  rm -rf "$board"
  cp -R "$doc/examples/board" "$board"
  "$bin/trelk-config" show "$board/BBS/TRELK.CNF" >/dev/null
  "$bin/trelk" --quiet --board "$board/BBS" --drive "C:=$board" </dev/null
  [ -f "$board/BBS/ALLFILES.TXT" ] || fail "the installed trelk made no ALLFILES.TXT"
  (cd "$board/BBS" && "$bin/trelk-view" --drive "C:=$board" ../FILES/GAMES/TRELK/FILES.LST.TKL) |
    grep -q . || fail "the installed trelk-view showed nothing"
}

echo "-- cmake --install into a scratch prefix"
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/trelk bin/trelk-config bin/trelk-view \
         share/man/man1/trelk.1.gz share/man/man1/trelk-config.1.gz share/man/man1/trelk-view.1.gz \
         share/doc/trelk/changelog.gz \
         share/bash-completion/completions/trelk share/doc/trelk/README.md \
         share/doc/trelk/LICENSE share/doc/trelk/examples/board/BBS/TRELK.CNF \
         share/doc/trelk/examples/systemd/trelk@.service share/doc/trelk/examples/systemd/trelk@.timer; do
  [ -e "$prefix/$f" ] || fail "cmake --install did not install $f"
done
unit="$prefix/share/doc/trelk/examples/systemd/trelk@.service"
grep -q "  $prefix/bin/trelk --quiet " "$unit" && grep -q " exec $prefix/bin/trelk-view " "$unit" &&
  ! grep -q /usr/bin/ "$unit" || fail "the installed service does not run the installed programs"
[ -e "$prefix/share/doc/trelk/examples/systemd/trelk.conf" ] || fail "cmake --install did not install trelk.conf"
MANPATH="$prefix/share/man" man -w trelk-config >/dev/null || fail "man does not find the installed page"
run_installed "$prefix/bin" "$prefix/share/doc/trelk"
bash -c ". '$prefix/share/bash-completion/completions/trelk' 2>/dev/null; complete -p trelk-view" \
  >/dev/null || fail "the completion script defines no completion"

echo "-- DESTDIR"
DESTDIR="$scratch/stage" cmake --install "$build" --prefix /opt/trelk >/dev/null
[ -x "$scratch/stage/opt/trelk/bin/trelk" ] || fail "DESTDIR install"

if [ "$(id -u)" != 0 ] || ! command -v dpkg >/dev/null; then
  echo "-- the Debian package needs root and dpkg; passed over"
  exit 0
fi
if dpkg -s trelk >/dev/null 2>&1; then
  fail "a trelk package is installed already; remove it first (dpkg -r trelk)"
fi
echo "-- cpack -G DEB, dpkg -i"
(cd "$build" && cpack -G DEB -B "$scratch/package" >/dev/null)
deb=$(ls "$scratch"/package/trelk_*.deb)
dpkg-deb -f "$deb" Depends | grep -q libstdc++ || fail "the package declares no dependencies"
# The package as Debian's own checker sees it: no error, no warning.
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$deb" 2>/dev/null || fail "lintian finds errors or warnings in $deb"
  echo "lintian: the package passes"
fi
# Docker-style images may leave manual pages out of every package; not this one.
dpkg -i --path-include='/usr/share/man/man1/trelk*' "$deb" >/dev/null
trap 'dpkg -r trelk >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
[ "$(command -v trelk)" = /usr/bin/trelk ] || fail "trelk is not /usr/bin/trelk"
trelk --version
man -w trelk || fail "man -w trelk finds no page"
run_installed /usr/bin /usr/share/doc/trelk
if command -v systemd-analyze >/dev/null; then
  units="$scratch/units"
  mkdir -p "$units"
  cp /usr/share/doc/trelk/examples/systemd/trelk@.service /usr/share/doc/trelk/examples/systemd/trelk@.timer "$units/"
  systemd-analyze verify "$units/trelk@.service" "$units/trelk@.timer" || fail "systemd-analyze verify"
  echo "systemd-analyze verify: the units pass"
fi
dpkg -r trelk >/dev/null
[ ! -e /usr/bin/trelk ] || fail "dpkg -r left /usr/bin/trelk"
echo "installed programs: good"
