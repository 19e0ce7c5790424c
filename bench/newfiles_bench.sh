#!/usr/bin/env bash
# Times trelk with --new-files DAYS against the same run without it, on
# fresh copies of one generated board (make_board.py), the two kinds
# alternating within each round and swapping order from round to round; the
# medians are reported. Before the runs, a share of the board's file lines
# (--share, default 2 %) is dated within the last DAYS + 6 days of today, so
# that the list has lines to write (most of them new, some just too old).
#
#   bench/newfiles_bench.sh [--big] [--rounds N] [--days N] [--share PERCENT]
#                           [--build DIR] [--work DIR] [--keep]
#
# Default size: 8 x 40 x 400 (quick); --big: 24 x 100 x 1200, the board of
# run_bench.sh --big. Each run must leave the other outputs as the run
# without the option writes them; the script compares ALLFILES.TXT of the
# first pair.
set -euo pipefail
shopt -s inherit_errexit

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")

conferences=8 dirs=40 lines=400
rounds=5 days=14 share=2
build=${TRELK_BUILD:-}
work=
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --big) conferences=24 dirs=100 lines=1200 ;;
    --rounds) rounds=$2; shift ;;
    --days) days=$2; shift ;;
    --share) share=$2; shift ;;
    --build) build=$2; shift ;;
    --work) work=$2; shift ;;
    --keep) keep=1 ;;
    -h|--help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "newfiles_bench.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

if [ -z "$build" ]; then
  for candidate in "$root/build-bench" "$root/build"; do
    if [ -x "$candidate/trelk" ]; then build=$candidate; break; fi
  done
fi
trelk=${build:+$build/trelk}
if [ -z "$trelk" ] || [ ! -x "$trelk" ]; then
  echo "newfiles_bench.sh: no trelk program; build first or give --build DIR" >&2
  exit 1
fi
trelk=$(cd "$(dirname "$trelk")" && pwd)/trelk

if [ -n "$work" ]; then mkdir -p "$work"; fi
work=$(mktemp -d "${work:-${TMPDIR:-/tmp}}/trelk-newfiles.XXXXXX")
cleanup() { if [ "$keep" = 0 ]; then rm -rf "$work"; fi; }
trap cleanup EXIT
fstype=$(df -PT "$work" | awk 'NR == 2 { print $2 }')

say() { printf '%s\n' "$*"; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "n/a" }'; }

say "trelk --new-files benchmark: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs"
say "program: $trelk"
say "work: $work ($fstype)"
python3 "$here/make_board.py" "$work/board" --conferences "$conferences" --dirs "$dirs" \
  --lines "$lines" >/dev/null

# Re-dates a share of the file lines (a date in columns 24 to 31) of every
# listing the MANIFEST names, with a fixed seed.
python3 - "$work/board" "$share" "$days" <<'PY'
import datetime, os, random, re, sys
board, share, days = sys.argv[1], float(sys.argv[2]) / 100, int(sys.argv[3])
rnd = random.Random(20)
today = datetime.date.today()
date = re.compile(rb"\d\d-\d\d-\d\d")
paths = set()
for line in open(os.path.join(board, "MANIFEST")):
    fields = line.split()
    if len(fields) >= 2 and fields[0] in ("FULL", "PRIVATE", "TALLY"):
        paths.add(fields[1].replace("\\", "/"))
dated = 0
for path in sorted(paths):
    full = os.path.join(board, path)
    with open(full, "rb") as f:
        data = f.read()
    out = []
    for line in data.split(b"\r\n"):
        if len(line) >= 31 and date.fullmatch(line[23:31]) and rnd.random() < share:
            day = today - datetime.timedelta(days=rnd.randint(0, days + 6))
            line = line[:23] + day.strftime("%m-%d-%y").encode() + line[31:]
            dated += 1
        out.append(line)
    with open(full, "wb") as f:
        f.write(b"\r\n".join(out))
print("re-dated file lines:", dated)
PY
say "board: $conferences x $dirs x $lines, $(du -sh "$work/board" | cut -f1)"

copies=0
fresh() {
  copies=$((copies + 1))
  # On tmpfs the copy two runs back goes (the last one is compared after
  # the first round); on ext4 they stay, as run_bench.sh explains.
  if [ "$fstype" = tmpfs ] && [ "$copies" -gt 2 ]; then rm -rf "$work/run.$((copies - 2))"; fi
  cp -a "$work/board" "$work/run.$copies"
  sync
}

gnu_time=
if [ -x /usr/bin/time ] && /usr/bin/time -f %U true >/dev/null 2>&1; then gnu_time=/usr/bin/time; fi

# time_run [ARGS...]: one plain run on the newest copy; prints the seconds.
# The processor time (user and system, GNU time) goes to $work/cpu.
time_run() {
  local start end dir=$work/run.$copies
  start=$EPOCHREALTIME
  if [ -n "$gnu_time" ]; then
    (cd "$dir" && "$gnu_time" -f '%U %S' -o "$work/cpu.txt" "$trelk" "$@" </dev/null >"$work/out" 2>"$work/err")
    awk '{ printf "%.2f", $1 + $2 }' "$work/cpu.txt" >"$work/cpu"
  else
    (cd "$dir" && "$trelk" "$@" </dev/null >"$work/out" 2>"$work/err")
    printf 0 >"$work/cpu"
  fi
  end=$EPOCHREALTIME
  if ! grep -q "Thank you for using" "$work/out"; then
    echo "newfiles_bench.sh: trelk did not complete:" >&2
    cat "$work/err" "$work/out" >&2
    return 1
  fi
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }'
}

declare -a t_plain=() t_list=() c_plain=() c_list=()
for ((round = 1; round <= rounds; round++)); do
  if ((round % 2)); then order="list plain"; else order="plain list"; fi
  for kind in $order; do
    fresh
    case "$kind" in
      plain) t_plain+=("$(time_run)"); c_plain+=("$(cat "$work/cpu")"); plain_dir=$work/run.$copies ;;
      list) t_list+=("$(time_run --new-files "$days")"); c_list+=("$(cat "$work/cpu")"); list_dir=$work/run.$copies ;;
    esac
  done
  if [ "$round" = 1 ]; then
    cmp -s "$plain_dir/ALLFILES.TXT" "$list_dir/ALLFILES.TXT" ||
      { echo "newfiles_bench.sh: ALLFILES.TXT differs with the option" >&2; exit 1; }
    say "NEWFILES.TXT: $(wc -c <"$list_dir/NEWFILES.TXT") bytes, $(tail -c 300 "$list_dir/NEWFILES.TXT" | grep -ao '[0-9,]* new files\{0,1\}, [0-9,]* bytes')"
  fi
  say "round $round: without ${t_plain[-1]} s (cpu ${c_plain[-1]} s), with --new-files $days ${t_list[-1]} s (cpu ${c_list[-1]} s)"
done

m_plain=$(printf '%s\n' "${t_plain[@]}" | median)
m_list=$(printf '%s\n' "${t_list[@]}" | median)
say ""
say "medians of $rounds rounds: without $m_plain s, with --new-files $days $m_list s: $(ratio "$m_list" "$m_plain")"
if [ -n "$gnu_time" ]; then
  mc_plain=$(printf '%s\n' "${c_plain[@]}" | median)
  mc_list=$(printf '%s\n' "${c_list[@]}" | median)
  say "processor time (user + system): without $mc_plain s, with $mc_list s: $(ratio "$mc_list" "$mc_plain")"
fi
