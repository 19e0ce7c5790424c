#!/usr/bin/env bash
# Builds trelk, trelk-config and trelk-view, copies the sample board to a
# scratch folder, runs trelk there with its drive mapping (C: is the copy's
# top folder) with the list of new files (--new-files 14), lists the files
# the run made, shows one header file and the list of new files as the
# board's callers see them, and ends by building the board's web site.
# Installs missing build tools with apt-get when run
# as root; otherwise says what to install.
#
#   scripts/demo.sh [SCRATCH_DIR]     (default: a new folder under /tmp)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_build_deps
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target trelk trelk-config trelk-view
bin=$(cd "$BUILD_DIR" && pwd)

board=${1:-$(mktemp -d /tmp/trelk-demo.XXXXXX)}
mkdir -p "$board"
board=$(cd "$board" && pwd)
if [ -n "$(ls -A "$board")" ]; then
  echo "demo: $board is not empty; give an empty or new folder" >&2
  exit 1
fi
cp -R examples/board/. "$board/"

# The sample's files date from the 1990s. A few of them are dated to the
# last days in the copy, as a nightly run finds fresh uploads: the list of
# new files then has something to show.
days_ago() { date -d "-$1 days" +%m-%d-%y; }
redate() { sed -i "s/  $2  /  $(days_ago "$3")  /" "$board/FILES/$1"; }
redate UPLOADS/MAIN.UPL 01-03-95 1
redate UPLOADS/MAIN.UPL 01-04-95 2
redate UPLOADS/SUPPORT.UPL 01-05-95 0
redate GAMES/FILES.LST 12-10-94 3
redate UTILS/FILES.LST 06-14-94 6

echo "== The sample board's configuration (trelk-config show)"
"$bin/trelk-config" show "$board/BBS/TRELK.CNF" | sed -n '/^BoardTitle/,/^KeepBackups/p'

echo
echo "== Checking the board (trelk --check)"
(cd "$board/BBS" && "$bin/trelk" --check --drive "C:=$board") && echo "all paths resolve"

echo
echo "== Running trelk --new-files 14 in $board/BBS with C: mapped to $board"
(cd "$board/BBS" && "$bin/trelk" --new-files 14 --drive "C:=$board" </dev/null)

echo
echo "== Files the run made or changed"
(cd "$board" && find . -type f ! -name TRELK.LCK | sort) | while read -r f; do
  if [ ! -e "examples/board/$f" ]; then
    printf '  new      %s\n' "${f#./}"
  elif ! cmp -s "examples/board/$f" "$board/$f"; then
    printf '  changed  %s\n' "${f#./}"
  fi
done

echo
echo "== The header file of the games directory, as callers see it (trelk-view)"
(cd "$board/BBS" && "$bin/trelk-view" --drive "C:=$board" ../FILES/GAMES/TRELK/FILES.LST.TKL)

echo
echo "== The files of the last 14 days, NEWFILES.TXT (trelk-view)"
(cd "$board/BBS" && "$bin/trelk-view" --drive "C:=$board" NEWFILES.TXT)

echo
echo "The board is in $board. To see a file as a web page:"
echo "  (cd $board/BBS && $bin/trelk-view --drive C:=$board --html MAINDIRS.TXT > /tmp/maindirs.html)"

echo
echo "== The board's listings as a web site (trelk-view --site)"
(cd "$board/BBS" && "$bin/trelk-view" --drive "C:=$board" --site "$board/site")
echo "Open it in a browser: file://$board/site/index.html"
echo "  or serve it:        (cd $board/site && python3 -m http.server 8080), then http://localhost:8080/"
