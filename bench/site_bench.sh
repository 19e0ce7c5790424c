#!/usr/bin/env bash
# Times trelk-view --site on a synthetic board after a run, against one read
# of every file the site shows (cat to /dev/null) and against the run itself.
#
#   bench/site_bench.sh [--smoke | --quick | --big] [options]
#
# Sizes as bench/run_bench.sh: --smoke 3 x 6 x 120 (one round, fails only
# when a program fails), --quick 8 x 40 x 400 (the default), --big
# 24 x 100 x 1200; or --conferences N --dirs N --lines N.
# Options:
#   --rounds N    timed rounds (default 5; --smoke 1)
#   --build DIR   the build directory holding trelk and trelk-view (default:
#                 $TRELK_BUILD, else build-bench, else build)
#   --view PATH   another trelk-view to time as well (an older build, say):
#                 both build the same site, alternating within each round
#   --work DIR    where the board goes: a new directory under DIR (default
#                 $TMPDIR or /tmp), removed at the end unless --keep
#   --keep        keep the work directory
#
# Each round runs trelk on a fresh copy of the board (synced first), then,
# on the board it ran on, the site build(s) and the cat, in an order that
# swaps from round to round; the medians are reported. Each build replaces
# the site the one before it built (as on a board that rebuilds its site
# after every run), so its time includes the removal of the old site. The cat reads the
# files named on the site's index page, in the board's main directory,
# from the page cache as the site build does (the run has just written
# them). The peak memory of the site build is GNU time's maximum resident
# set size, its processor time GNU time's user and system seconds (a
# steadier figure than the elapsed time on a machine shared with others).
# The bytes of each kind of file of the site come last.
set -euo pipefail
shopt -s inherit_errexit

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")

mode=quick
rounds= conferences= dirs= lines=
build=${TRELK_BUILD:-}
other_view=
work=
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --smoke|--quick|--big) mode=${1#--} ;;
    --conferences) conferences=$2; shift ;;
    --dirs) dirs=$2; shift ;;
    --lines) lines=$2; shift ;;
    --rounds) rounds=$2; shift ;;
    --build) build=$2; shift ;;
    --view) other_view=$2; shift ;;
    --work) work=$2; shift ;;
    --keep) keep=1 ;;
    -h|--help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "site_bench.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

case "$mode" in
  smoke) : "${conferences:=3}" "${dirs:=6}" "${lines:=120}" "${rounds:=1}" ;;
  quick) : "${conferences:=8}" "${dirs:=40}" "${lines:=400}" ;;
  big) : "${conferences:=24}" "${dirs:=100}" "${lines:=1200}" ;;
esac
: "${rounds:=5}"

if [ -z "$build" ]; then
  for candidate in "$root/build-bench" "$root/build"; do
    if [ -x "$candidate/trelk-view" ]; then build=$candidate; break; fi
  done
fi
if [ -z "$build" ] || [ ! -x "$build/trelk" ] || [ ! -x "$build/trelk-view" ]; then
  echo "site_bench.sh: no trelk and trelk-view; build first or give --build DIR" >&2
  exit 1
fi
build=$(cd "$build" && pwd)
trelk=$build/trelk
view=$build/trelk-view
if [ -n "$other_view" ]; then other_view=$(cd "$(dirname "$other_view")" && pwd)/$(basename "$other_view"); fi

if [ -n "$work" ]; then mkdir -p "$work"; fi
work=$(mktemp -d "${work:-${TMPDIR:-/tmp}}/trelk-site-bench.XXXXXX")
work=$(cd "$work" && pwd)
cleanup() { if [ "$keep" = 0 ]; then rm -rf "$work"; fi; }
trap cleanup EXIT

gnu_time=
if [ -x /usr/bin/time ] && /usr/bin/time -v true >/dev/null 2>&1; then gnu_time=/usr/bin/time; fi

say() { printf '%s\n' "$*"; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
now() { printf '%s' "$EPOCHREALTIME"; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'; }

say "board: $conferences conferences x $dirs directories x $lines lines, in $work"
python3 "$here/make_board.py" "$work/board" --conferences "$conferences" --dirs "$dirs" \
  --lines "$lines" >/dev/null

# time_site VIEW SITE: builds the site, prints its seconds; the peak memory
# and the processor seconds go to $work/peak.
time_site() {
  local t0 t1
  t0=$(now)
  if [ -n "$gnu_time" ]; then
    "$gnu_time" -f '%M %U %S' -o "$work/peak" "$1" --site "$2" >"$work/site.out" 2>"$work/site.err"
  else
    "$1" --site "$2" >"$work/site.out" 2>"$work/site.err"
  fi
  t1=$(now)
  elapsed "$t0" "$t1"
}

# The files the site shows, by the names on its index page, found whatever
# their case in the board's main directory, else (the directory lists) in
# the folders below it.
site_inputs() {
  local name found
  grep -o '<li><a href="[^"]*">[^<]*</a>' "$1/index.html" | sed 's/.*">//; s/<.*//' |
    while read -r name; do
      found=$(find "$2" -maxdepth 1 -type f -iname "$name" -print -quit)
      if [ -z "$found" ]; then found=$(find "$2" -type f -iname "$name" -print -quit); fi
      # (the index's other links, to the directories and the pages that
      # find a file, name no board file)
      if [ -n "$found" ]; then printf '%s\n' "${found#"$2"/}"; fi
    done
}

: >"$work/t.direct" ; : >"$work/t.run" ; : >"$work/t.site" ; : >"$work/t.other" ; : >"$work/t.cat"
: >"$work/m.site" ; : >"$work/m.other" ; : >"$work/c.site" ; : >"$work/c.other" ; : >"$work/inputs"
for round in $(seq 1 "$rounds"); do
  rm -rf "$work/ran"
  cp -a "$work/board" "$work/ran"
  sync
  t0=$(now)
  (cd "$work/ran" && "$trelk" --quiet)
  t1=$(now)
  elapsed "$t0" "$t1" >>"$work/t.run"; echo >>"$work/t.run"

  run_site() {
    (cd "$work/ran" && time_site "$view" "$work/site") >>"$work/t.site"; echo >>"$work/t.site"
    cp "$work/site.out" "$work/site.main.out"
    if [ -n "$gnu_time" ]; then
      cut -d' ' -f1 "$work/peak" >>"$work/m.site"
      awk '{ print $2 + $3 }' "$work/peak" >>"$work/c.site"
    fi
  }
  run_other() {
    [ -n "$other_view" ] || return 0
    (cd "$work/ran" && time_site "$other_view" "$work/site-other") >>"$work/t.other"; echo >>"$work/t.other"
    if [ -n "$gnu_time" ]; then
      cut -d' ' -f1 "$work/peak" >>"$work/m.other"
      awk '{ print $2 + $3 }' "$work/peak" >>"$work/c.other"
    fi
  }
  run_cat() {
    # The names come from the first round's site (the same board each round).
    if [ ! -s "$work/inputs" ]; then
      if [ ! -f "$work/site/index.html" ]; then return 0; fi
      site_inputs "$work/site" "$work/ran" >"$work/inputs"
    fi
    mapfile -t inputs < <(sed "s|^|$work/ran/|" "$work/inputs")
    t0=$(now)
    cat "${inputs[@]}" >/dev/null
    t1=$(now)
    elapsed "$t0" "$t1" >>"$work/t.cat"; echo >>"$work/t.cat"
  }
  # The same files read past the page cache (O_DIRECT) on a disk (not in
  # memory): what a read from the disk itself takes.
  run_direct() {
    [ -s "$work/inputs" ] && [ "$(stat -f -c %T "$work")" != tmpfs ] || return 0
    mapfile -t inputs < <(sed "s|^|$work/ran/|" "$work/inputs")
    t0=$(now)
    for f in "${inputs[@]}"; do
      dd if="$f" of=/dev/null bs=4M iflag=direct status=none 2>/dev/null || return 0
    done
    t1=$(now)
    elapsed "$t0" "$t1" >>"$work/t.direct"; echo >>"$work/t.direct"
  }
  if [ $((round % 2)) = 1 ]; then run_site; run_other; run_cat; run_direct
  else run_direct; run_other; run_cat; run_site; fi
done

files=$(find "$work/site" -name '*.html' | wc -l)
bytes=$(du -sb "$work/site" | cut -f1)
largest=$(find "$work/site" -name '*.html' -printf '%s\n' | sort -n | tail -1)
mapfile -t inputs < <(sed "s|^|$work/ran/|" "$work/inputs")
input_bytes=$(cat "${inputs[@]}" | wc -c)
say "site: ${#inputs[@]} files ($input_bytes bytes) as $files HTML files ($bytes bytes, the largest $largest)"
say "$(cat "$work/site.main.out")"

med() { grep . "$1" | median; }
run=$(med "$work/t.run")
site=$(med "$work/t.site")
catt=$(med "$work/t.cat")
say "medians of $rounds rounds:"
say "  trelk (the run)           ${run} s"
say "  trelk-view --site         ${site} s   (site / run $(ratio "$site" "$run"), site / cat $(ratio "$site" "$catt"))"
if [ -n "$other_view" ]; then
  other=$(med "$work/t.other")
  say "  $other_view --site  ${other} s   (this build / that $(ratio "$site" "$other"))"
fi
say "  cat of the site's files   ${catt} s"
if grep -q . "$work/t.direct"; then
  direct=$(med "$work/t.direct")
  say "  the same from the disk (O_DIRECT)  ${direct} s   (site / that $(ratio "$site" "$direct"))"
fi
ns_per_byte() { awk -v s="$1" -v b="$input_bytes" 'BEGIN { if (b > 0) printf "%.2f", s * 1e9 / b; else print "n/a" }'; }
say "  nanoseconds a byte of the files shown: $(ns_per_byte "$site")$([ -n "$other_view" ] && printf ' (the other %s)' "$(ns_per_byte "$other")")"
if [ -n "$gnu_time" ]; then
  say "  peak memory of --site     $(med "$work/m.site") KiB"
  if [ -n "$other_view" ]; then say "  peak memory of the other  $(med "$work/m.other") KiB"; fi
  say "  processor time of --site  $(med "$work/c.site") s"
  if [ -n "$other_view" ]; then say "  processor time of the other  $(med "$work/c.other") s"; fi
fi

# kinds DIR: the files and bytes of each kind of file of a site.
kinds() {
  (cd "$1" && find . -maxdepth 1 -type f ! -name '.*' -printf '%f %s\n') | awk -v shown="$input_bytes" '
    { k = "other (index, new files, search page, stylesheet, feed)"
      if ($1 ~ /^d[0-9]+-.*\.html$/) k = "directory pages"
      else if ($1 ~ /^names.*\.html$/) k = "names from A to Z"
      else if ($1 ~ /^search-f[0-9]+\.js$/) k = "search records"
      else if ($1 ~ /^search-w.*\.js$/) k = "search words"
      else if ($1 ~ /\.html$/ && $1 != "index.html" && $1 != "new.html" && $1 != "search.html") k = "text pages"
      n[k]++; b[k] += $2; all += $2 }
    END { for (k in n) printf "    %-56s %6d files %12d bytes\n", k, n[k], b[k]
          printf "    %-56s %6s       %12d bytes (%.2f times the files shown)\n", "in all", "", all, all / shown }'
}
say "the site's files by kind:"
kinds "$work/site"
if [ -n "$other_view" ]; then
  say "the other's:"
  kinds "$work/site-other"
fi
