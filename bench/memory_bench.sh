#!/usr/bin/env bash
# Peak resident memory of trelk on boards of many directories and of many
# conferences, against a bound: the run's state per directory must stay a
# matter of bytes, with the --summary record as without it.
#
#   bench/memory_bench.sh [--build DIR] [--limit KIB] [--work DIR] [--runs N] [--no-summary]
#
# Boards: 50 conferences x 1,000 directories (50,000 directories) and 10,000
# conferences of one directory each, 10 lines a listing. Each is run N times
# (default 3) on a fresh copy under GNU time, without and with --summary (the
# record written beside the copy; --no-summary: without only). Each line gives
# the median and every run's peak; the script fails when any run's peak
# reaches the limit (default 16384 KiB).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${TRELK_BUILD:-$root/build}
limit=16384
work=
runs=3
summary=1
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift ;;
    --limit) limit=$2; shift ;;
    --work) work=$2; shift ;;
    --runs) runs=$2; shift ;;
    --summary) summary=1 ;;  # the default, kept for older callers
    --no-summary) summary=0 ;;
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
  rm -rf "$work/run" "$work/summary.json"
  cp -a "$work/$board" "$work/run"
  (cd "$work/run" && /usr/bin/time -v -o "$work/time.txt" "$trelk" "$@" </dev/null >"$work/out" 2>"$work/err") || {
    echo "memory_bench.sh: trelk failed on $board:" >&2
    cat "$work/err" >&2
    return 1
  }
  awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt"
}

status=0
# measure LABEL BOARD [ARGS...]: N runs, their median and each, held to the limit.
measure() {
  local label=$1 board=$2
  shift 2
  local peaks=() kib verdict=ok
  for _ in $(seq "$runs"); do
    kib=$(peak "$board" "$@")
    peaks+=("$kib")
    if [ "$kib" -ge "$limit" ]; then verdict="OVER $limit KiB"; status=1; fi
  done
  local median
  median=$(printf '%s\n' "${peaks[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  echo "$label: median $median KiB (${peaks[*]}) ($verdict)"
}

for board in "50 1000 directories" "10000 1 conferences"; do
  read -r conferences dirs name <<<"$board"
  python3 "$here/make_board.py" "$work/$name" --conferences "$conferences" --dirs "$dirs" --lines 10 >/dev/null
  measure "$conferences conferences x $dirs directories" "$name"
  if [ "$summary" = 1 ]; then
    measure "  with --summary" "$name" --summary "$work/summary.json"
  fi
done
exit "$status"
