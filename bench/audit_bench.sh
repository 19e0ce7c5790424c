#!/usr/bin/env bash
# Times trelk --audit against a plain run of the same board: a board of
# bench/make_board.py with a file on disk (sparse, of the listed size and
# date) for every online file line, each listing's files in a folder of its
# own named by --files-in (bench/audit_files.py), so that the audit has
# every listed file to find. Each round times a plain first run on a fresh copy and the audit
# of the board, alternating which goes first; prints the medians and the
# ratio (the goal: the audit at most 1.5x the plain run).
#
#   bench/audit_bench.sh [--big] [--rounds N] [--build DIR] [--work DIR] [--board DIR]
#
#   --board DIR  a board made before by make_board.py and audit_files.py
#                (it is not changed), instead of a new one
#
#   (default)  8 conferences x 40 directories x 400 lines
#   --big      24 x 100 x 1200, the big board of run_bench.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${TRELK_BUILD:-$here/../build}
rounds=5
conferences=8 dirs=40 lines=400
work=
given=
while [ $# -gt 0 ]; do
  case $1 in
    --big) conferences=24 dirs=100 lines=1200 ;;
    --rounds) rounds=$2; shift ;;
    --build) build=$2; shift ;;
    --work) work=$2; shift ;;
    --board) given=$2; shift ;;
    *) echo "audit_bench.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
trelk=$build/trelk
[ -x "$trelk" ] || { echo "audit_bench.sh: no $trelk; build first" >&2; exit 1; }
if [ -z "$work" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/trelk-audit-bench.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi

if [ -n "$given" ]; then
  ln -s "$(cd "$given" && pwd)" "$work/board"
  echo "board: $given, $(find "$given/F" -type f | wc -l) files on disk, $(df -T "$given" | awk 'NR==2 { print $2 }')"
else
  python3 "$here/make_board.py" "$work/board" --conferences $conferences --dirs $dirs --lines $lines >/dev/null
  files=$(python3 "$here/audit_files.py" "$work/board")
  echo "board: $conferences x $dirs x $lines, $files files on disk, $(df -T "$work" | awk 'NR==2 { print $2 }')"
fi

now() { printf '%s' "$EPOCHREALTIME"; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# A plain first run on a fresh copy of the board (without the files on disk,
# F/, which the run never reads).
time_run() {
  rm -rf "$work/run"
  mkdir "$work/run"
  (cd "$work/board/" && find . -mindepth 1 -maxdepth 1 ! -name F -exec cp -a {} "$work/run/" \;)
  sync
  local start end
  start=$(now)
  (cd "$work/run" && "$trelk" --quiet </dev/null >/dev/null)
  end=$(now)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}

time_audit() {
  local start end status=0
  start=$(now)
  (cd "$work/board" && "$trelk" --audit --files-in FILES-IN.TXT </dev/null >"$work/audit.out") || status=$?
  end=$(now)
  if [ "$status" -gt 1 ]; then echo "audit_bench.sh: --audit exited $status" >&2; exit 1; fi
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}

: >"$work/runs"
: >"$work/audits"
for ((r = 1; r <= rounds; r++)); do
  if ((r % 2)); then
    time_run >>"$work/runs"
    time_audit >>"$work/audits"
  else
    time_audit >>"$work/audits"
    time_run >>"$work/runs"
  fi
done
run=$(median <"$work/runs")
audit=$(median <"$work/audits")
echo "plain first run: ${run} s (median of $rounds)"
echo "audit:           ${audit} s (median of $rounds)"
echo "audit / run:     $(awk -v a="$audit" -v b="$run" 'BEGIN { printf "%.2f", a / b }')"
tail -1 "$work/audit.out"
