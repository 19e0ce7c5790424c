#!/usr/bin/env bash
# What --summary costs: trelk on a synthetic board with and without
# --summary, on one machine in one sitting, and the summary file's size.
#
#   bench/summary_bench.sh [--smoke | --quick | --big] [options]
#
# Sizes (conferences x directories x mean lines per listing), as in
# run_bench.sh:
#   --smoke   3 x 6 x 120, one round, no verdict: fails only when a run fails.
#   --quick   8 x 40 x 400.
#   --big     24 x 100 x 1200 (over 2 million listing lines), the default.
# Options:
#   --rounds N     timed rounds (default 5; --smoke 1); each round runs both
#                  kinds, the kind that goes first alternating
#   --build DIR    the build directory holding trelk (default: $TRELK_BUILD,
#                  else build-bench, else build)
#   --work DIR     where boards are written: a new directory under DIR
#                  (default $TMPDIR or /tmp), removed at the end unless --keep
#   --keep         keep the work directory
#
# Every run starts on a fresh copy of the generated board, after a sync; the
# copy of the run before is removed first (both kinds alike). The medians are
# reported with the fastest and slowest round, the highest peak memory of
# each kind (GNU time), the load average before and after (the machine may
# be shared), and the verdict against the goals: at most 5 % more time, and
# a peak below 16 MiB, with --summary.
set -euo pipefail
shopt -s inherit_errexit

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")

mode=big
rounds=
build=${TRELK_BUILD:-}
work=
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --smoke|--quick|--big) mode=${1#--} ;;
    --rounds) rounds=$2; shift ;;
    --build) build=$2; shift ;;
    --work) work=$2; shift ;;
    --keep) keep=1 ;;
    -h|--help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "summary_bench.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

case "$mode" in
  smoke) size="3 6 120"; : "${rounds:=1}" ;;
  quick) size="8 40 400" ;;
  big) size="24 100 1200" ;;
esac
: "${rounds:=5}"
read -r conferences dirs lines <<<"$size"

if [ -z "$build" ]; then
  for candidate in "$root/build-bench" "$root/build"; do
    if [ -x "$candidate/trelk" ]; then build=$candidate; break; fi
  done
fi
if [ -z "$build" ] || [ ! -x "$build/trelk" ]; then
  echo "summary_bench.sh: no trelk program; build first or give --build DIR" >&2
  exit 1
fi
trelk=$(cd "$build" && pwd)/trelk

if [ -n "$work" ]; then mkdir -p "$work"; fi
work=$(mktemp -d "${work:-${TMPDIR:-/tmp}}/trelk-summary-bench.XXXXXX")
work=$(cd "$work" && pwd)
cleanup() { if [ "$keep" = 0 ]; then rm -rf "$work"; fi; }
trap cleanup EXIT

gnu_time=
if [ -x /usr/bin/time ] && /usr/bin/time -v true >/dev/null 2>&1; then gnu_time=/usr/bin/time; fi

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

python3 "$here/make_board.py" "$work/board" --conferences "$conferences" --dirs "$dirs" \
  --lines "$lines" >/dev/null

# run KIND: one run of KIND (plain or summary) on a fresh copy; prints its
# seconds. The peak memory goes to $work/KIND.peak.
copies=0
run() {
  local kind=$1 start end status=0 args=()
  copies=$((copies + 1))
  rm -rf "$work/run.$((copies - 1))"
  cp -a "$work/board" "$work/run.$copies"
  sync
  if [ "$kind" = summary ]; then args=(--summary "$work/summary.json"); fi
  start=$EPOCHREALTIME
  if [ -n "$gnu_time" ]; then
    (cd "$work/run.$copies" && "$gnu_time" -v -o "$work/time.txt" "$trelk" "${args[@]}" \
      </dev/null >"$work/out" 2>"$work/err") || status=$?
  else
    (cd "$work/run.$copies" && "$trelk" "${args[@]}" </dev/null >"$work/out" 2>"$work/err") ||
      status=$?
  fi
  end=$EPOCHREALTIME
  if [ "$status" != 0 ] || ! grep -q "Thank you for using" "$work/out"; then
    echo "summary_bench.sh: trelk ($kind) failed with status $status" >&2
    cat "$work/err" >&2
    return 1
  fi
  if [ -n "$gnu_time" ]; then
    awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt" >>"$work/$kind.peak"
  fi
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}

printf 'board: %s conferences x %s directories x %s lines; %s rounds; %s\n' \
  "$conferences" "$dirs" "$lines" "$rounds" "$(df -PT "$work" | awk 'NR == 2 { print $2 }')"
printf 'load average before: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
: >"$work/plain.times"
: >"$work/summary.times"
: >"$work/plain.peak"
: >"$work/summary.peak"
for ((r = 1; r <= rounds; r++)); do
  if ((r % 2)); then order="plain summary"; else order="summary plain"; fi
  for kind in $order; do run "$kind" >>"$work/$kind.times"; done
done

if [ -f "$work/summary.json" ]; then
  if command -v python3 >/dev/null; then python3 -m json.tool "$work/summary.json" >/dev/null; fi
fi
printf 'load average after:  %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
plain=$(median <"$work/plain.times")
summary=$(median <"$work/summary.times")
spread() { sort -g "$1" | awk 'NR == 1 { a = $1 } { b = $1 } END { printf "%s to %s s", a, b }'; }
peak() { sort -g "$1" | tail -n 1 | grep . || echo '?'; }
size=$(stat -c %s "$work/summary.json")
directories=$(grep -c '"state":' "$work/summary.json" || true)
printf 'without --summary: %s s (median; rounds %s), peak %s KiB\n' "$plain" \
  "$(spread "$work/plain.times")" "$(peak "$work/plain.peak")"
printf 'with --summary:    %s s (median; rounds %s), peak %s KiB\n' "$summary" \
  "$(spread "$work/summary.times")" "$(peak "$work/summary.peak")"
printf 'summary file: %s bytes for %s directories\n' "$size" "$directories"
overhead=$(awk -v a="$summary" -v b="$plain" 'BEGIN { printf "%.1f", (a / b - 1) * 100 }')
printf 'cost of --summary: %s %%\n' "$overhead"
if [ "$mode" != smoke ]; then
  verdict=0
  if awk -v o="$overhead" 'BEGIN { exit !(o <= 5) }'; then
    echo "goal (at most 5 %): met"
  else
    echo "goal (at most 5 %): NOT met"
    verdict=1
  fi
  summary_peak=$(peak "$work/summary.peak")
  if [ "$summary_peak" != '?' ]; then
    if [ "$summary_peak" -lt 16384 ]; then
      echo "goal (peak below 16 MiB): met"
    else
      echo "goal (peak below 16 MiB): NOT met"
      verdict=1
    fi
  fi
  exit "$verdict"
fi
