#!/usr/bin/env bash
# Peak resident memory of trelk on boards of many directories and of many
# conferences, against a bound: the run's state per directory must stay a
# matter of bytes.
#
#   bench/memory_bench.sh [--build DIR] [--limit KIB] [--work DIR] [--summary]
#
# Boards: 50 conferences x 1,000 directories (50,000 directories) and 10,000
# conferences of one directory each, 10 lines a listing. Each is run once on
# a fresh copy under GNU time; the script fails when a peak reaches the limit
# (default 16384 KiB). With --summary the runs also write the --summary record
# (reported, not held to the limit).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${TRELK_BUILD:-$root/build}
limit=16384
work=
summary=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift ;;
    --limit) limit=$2; shift ;;
    --work) work=$2; shift ;;
    --summary) summary=1 ;;
    -h|--help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "memory_bench.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
trelk=$(cd "$build" && pwd)/trelk
if [ ! -x "$trelk" ]; then echo "memory_bench.sh: no trelk in $build" >&2; exit 1; fi
if ! /usr/bin/time -v true >/dev/null 2>&1; then echo "memory_bench.sh: needs GNU time" >&2; exit 1; fi
work=$(mktemp -d "${work:-${TMPDIR:-/tmp}}/trelk-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT

# peak BOARD [ARGS...]: the peak resident KiB of one run on a fresh copy.
peak() {
  local board=$1
  shift
  rm -rf "$work/run"
  cp -a "$work/$board" "$work/run"
  (cd "$work/run" && /usr/bin/time -v -o "$work/time.txt" "$trelk" "$@" </dev/null >"$work/out" 2>"$work/err") || {
    echo "memory_bench.sh: trelk failed on $board:" >&2
    cat "$work/err" >&2
    return 1
  }
  awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt"
}

status=0
for board in "50 1000 directories" "10000 1 conferences"; do
  read -r conferences dirs name <<<"$board"
  python3 "$here/make_board.py" "$work/$name" --conferences "$conferences" --dirs "$dirs" --lines 10 >/dev/null
  kib=$(peak "$name")
  verdict=ok
  if [ "$kib" -ge "$limit" ]; then verdict="OVER $limit KiB"; status=1; fi
  echo "$conferences conferences x $dirs directories: peak $kib KiB ($verdict)"
  if [ "$summary" = 1 ]; then
    echo "  with --summary: peak $(peak "$name" --summary "$work/summary.json") KiB"
  fi
done
exit "$status"
