#!/usr/bin/env bash
# Times trelk on a synthetic board against a baseline that does the run's
# unavoidable I/O with standard tools, on one machine in one sitting.
#
#   bench/run_bench.sh [--smoke | --quick | --big | --small-dirs] [options]
#
# Sizes (conferences x directories x mean lines per listing):
#   --smoke   3 x 6 x 120, one round, no timing verdict: fails only when trelk
#             fails (CI).
#   --quick   8 x 40 x 400 (about 0.1 million listing lines), the default.
#   --big     24 x 100 x 1200 (over 2 million listing lines), by hand.
#   --small-dirs  30 x 100 x 12: 3,000 small directories, by hand.
#   --conferences N --dirs N --lines N   any other size.
# Options:
#   --rounds N     timed rounds of each kind (default 5; --smoke 1)
#   --build DIR    the build directory holding trelk (default: $TRELK_BUILD,
#                  else build-bench, else build)
#   --work DIR     where boards are written: a new directory under DIR
#                  (default $TMPDIR or /tmp), removed at the end unless --keep
#   --double-by K  what the doubled board has twice: conferences (default),
#                  dirs (directories per conference) or lines (per listing)
#   --no-double    skip the run on the doubled board
#   --no-pty       skip the status-screen runs
#   --drain RATE   bytes a second the pseudo-terminal takes in the
#                  status-screen runs (default 50000, 0 for as fast as it can)
#   --no-night     skip the nightly runs (a second run on a board that had one)
#   --compare DIR  also time the trelk of build directory DIR (first and
#                  nightly runs), alternating with the others: a before and
#                  after in one sitting
#   --keep         keep the work directory
#
# Every timed run starts on a fresh copy of the generated board, after a sync,
# so that no run inherits another's dirty pages. The copies stay until the
# end: ext4 without a journal makes every file creation scan past the inodes
# deleted in the last minutes, so deleting a used copy would slow the runs
# that follow it (the script says how much disk space it needs). The kinds of
# run alternate within a round (trelk and baseline swap places from round to
# round), and the medians are reported.
#
# The baseline, for the listings the run handles in full (MANIFEST):
#   1. cat of every listing the run reads (also the shared ones it only
#      counts) to /dev/null: the counting pass;
#   2. cp -p of the listings handled in full: the backups;
#   3. tar of the backups through tee into ALLFILES and into a second tar that
#      writes each listing anew over the old one: the copy pass reads every
#      backup once and writes each listing twice, rewritten and into the
#      MasterListing.
# The durable baseline adds `sync FILE...` of the rewritten listings and of
# ALLFILES, since trelk flushes each file it replaces (the rewritten listings,
# ALLFILES.TXT, each conference's listing) to the disk before it renames it
# over the old one.
#
# The fair floor does the run's durable I/O with standard tools, file for
# file as the run does it (see bench/README.md): every listing read as often
# as the run reads it, each rewritten listing backed up by a hard link and
# written to a temporary beside it, the MasterListing's and each "Y"
# conference's body written and joined with head and end into temporaries,
# one `sync` of all the temporaries, then each renamed into place, and the
# small outputs (header files, the Bulletin, the directory lists) written at
# the sizes the run writes them. It is timed on the board as generated (a
# first run) and on a board that had one run already (a nightly run: the
# listings carry their include line, so the nightly floor reads each once,
# joins the bodies, writes the small outputs, and syncs and renames only the
# joined listings).
#
# The physical limit (bench/disk_limit.c, built with cc): every listing read
# once, every output written once at its size, the backups' hard links, the
# replaced files synced on 8 threads and renamed; first and nightly runs.
set -euo pipefail
shopt -s inherit_errexit

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")

mode=quick
rounds=
conferences= dirs= lines=
build=${TRELK_BUILD:-}
work=
keep=0
double=1
double_by=conferences
pty=1
drain=50000
night=1
other=
while [ $# -gt 0 ]; do
  case "$1" in
    --smoke|--quick|--big|--small-dirs) mode=${1#--} ;;
    --conferences) conferences=$2; shift ;;
    --dirs) dirs=$2; shift ;;
    --lines) lines=$2; shift ;;
    --rounds) rounds=$2; shift ;;
    --build) build=$2; shift ;;
    --work) work=$2; shift ;;
    --keep) keep=1 ;;
    --no-double) double=0 ;;
    --double-by) double_by=$2; shift ;;
    --no-pty) pty=0 ;;
    --drain) drain=$2; shift ;;
    --no-night) night=0 ;;
    --compare) other=$2; shift ;;
    -h|--help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "run_bench.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

case "$mode" in
  smoke) : "${conferences:=3}" "${dirs:=6}" "${lines:=120}" "${rounds:=1}"; double=0 ;;
  quick) : "${conferences:=8}" "${dirs:=40}" "${lines:=400}" ;;
  big) : "${conferences:=24}" "${dirs:=100}" "${lines:=1200}" ;;
  small-dirs) : "${conferences:=30}" "${dirs:=100}" "${lines:=12}" ;;
esac
: "${rounds:=5}"

if [ -z "$build" ]; then
  for candidate in "$root/build-bench" "$root/build"; do
    if [ -x "$candidate/trelk" ]; then build=$candidate; break; fi
  done
fi
trelk=${build:+$build/trelk}
if [ -z "$trelk" ] || [ ! -x "$trelk" ]; then
  echo "run_bench.sh: no trelk program; build first (cmake --build build) or give --build DIR" >&2
  exit 1
fi
trelk=$(cd "$(dirname "$trelk")" && pwd)/trelk

other_trelk=
if [ -n "$other" ]; then
  if [ ! -x "$other/trelk" ]; then echo "run_bench.sh: no trelk in $other" >&2; exit 1; fi
  other_trelk=$(cd "$other" && pwd)/trelk
fi

if [ -n "$work" ]; then mkdir -p "$work"; fi
work=$(mktemp -d "${work:-${TMPDIR:-/tmp}}/trelk-bench.XXXXXX")
work=$(cd "$work" && pwd)
cleanup() { if [ "$keep" = 0 ]; then rm -rf "$work"; fi; }
trap cleanup EXIT

gnu_time=
if [ -x /usr/bin/time ] && /usr/bin/time -v true >/dev/null 2>&1; then gnu_time=/usr/bin/time; fi
can_pty=0
if [ "$pty" = 1 ] && python3 -c 'import os; os.close(os.openpty()[0])' 2>/dev/null; then
  can_pty=1
fi

say() { printf '%s\n' "$*"; }

# The median of the numbers on stdin.
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

now() { printf '%s' "$EPOCHREALTIME"; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'; }

# make_board NAME CONFERENCES DIRS LINES: the generated board $work/NAME.
make_board() {
  python3 "$here/make_board.py" "$work/$1" --conferences "$2" --dirs "$3" --lines "$4" >/dev/null
}

# fresh NAME: a fresh copy of board NAME, synced to the disk; $work/run
# names it. On tmpfs, which has no such scan, the copy before is removed.
copies=0
fresh() {
  copies=$((copies + 1))
  if [ "$fstype" = tmpfs ] && [ "$copies" -gt 1 ]; then rm -rf "$work/run.$((copies - 1))"; fi
  cp -a "$work/$1" "$work/run.$copies"
  rm -f "$work/run"
  ln -s "run.$copies" "$work/run"
  sync
}

# check_run OUT: trelk's closing line must be there.
check_run() {
  if ! grep -q "Thank you for using" "$1"; then
    echo "run_bench.sh: trelk did not complete:" >&2
    cat "$work/trelk.err" "$1" >&2 2>/dev/null || true
    return 1
  fi
}

# time_trelk [noflush]: one plain run on $work/run (stdout a file, not a
# terminal). Prints the seconds; the peak memory goes to $work/peak. With
# noflush, fsync, fdatasync, syncfs and sync_file_range return at once (a preloaded library): what
# the run costs without waiting for the disk to confirm its replaced files.
time_trelk() {
  local start end status=0 preload= trelk=$trelk
  if [ "${1:-}" = noflush ]; then preload=$work/no_flush.so; fi
  if [ "${1:-}" = other ]; then trelk=$other_trelk; fi
  start=$(now)
  if [ -n "$gnu_time" ]; then
    (cd "$work/run" && LD_PRELOAD=$preload "$gnu_time" -v -o "$work/time.txt" "$trelk" </dev/null >"$work/trelk.out" 2>"$work/trelk.err") || status=$?
  else
    (cd "$work/run" && LD_PRELOAD=$preload "$trelk" </dev/null >"$work/trelk.out" 2>"$work/trelk.err") || status=$?
  fi
  end=$(now)
  if [ "$status" != 0 ]; then
    echo "run_bench.sh: trelk exited with status $status" >&2
    cat "$work/trelk.err" >&2
    return 1
  fi
  check_run "$work/trelk.out" || return 1
  if [ -n "$gnu_time" ]; then
    awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt" >"$work/peak"
  fi
  elapsed "$start" "$end"
}

# time_pty: one run on $work/run with stdout on an 80x25 pseudo-terminal.
time_pty() {
  local result status seconds shown screen trelk=$trelk
  if [ "${1:-}" = other ]; then trelk=$other_trelk; fi
  result=$(python3 "$here/pty_run.py" --rows 25 --cols 80 --drain "$drain" --cwd "$work/run" -- "$trelk")
  read -r status seconds shown screen <<<"$result"
  if [ "$status" != 0 ]; then
    echo "run_bench.sh: trelk on a terminal exited with status $status" >&2
    return 1
  fi
  if [ "$screen" != status ]; then
    echo "run_bench.sh: trelk did not show its status screen on the terminal" >&2
    if [ "$mode" != smoke ]; then return 1; fi
  fi
  printf '%s' "$shown" >"$work/shown"
  printf '%s\n' "$seconds"
}

# Lists of host paths relative to the board, from its MANIFEST.
manifest_lists() {
  local board=$work/$1
  awk '{ gsub(/\\/, "/", $2) }
       $1 == "FULL" || $1 == "PRIVATE" || $1 == "TALLY" { print $2 > "'"$work"'/read.list" }
       $1 == "TALLY" { print $2 > "'"$work"'/tally.list" }
       $1 == "FULL" || $1 == "PRIVATE" { print $2 > "'"$work"'/copy.list" }
       $1 == "FULL" || $1 == "PRIVATE" { print $2, $3, $4 > "'"$work"'/floor.list" }' "$board/MANIFEST"
  touch "$work/tally.list"
}

# The floor's copy, in one process for all listings (a process a listing
# would cost more than the run spends on a small one): for each rewritten
# listing ("PATH FLAG CONFERENCE" on stdin), a hard link NAME.BAK (replacing
# an old one), then NAME read once in 1 MiB blocks into NAME.TMP and into its
# body: the MasterListing's for "X", the conference's own for "Y".
cat >"$work/floor_copy.pl" <<'PERL'
use strict;
use warnings;
my %body;    # body file name -> [handle, buffered bytes]
sub put {
  my ($b, $bytes, $last) = @_;
  $b->[1] .= $bytes;
  if ($last || length($b->[1]) >= (1 << 20)) {
    my $n = syswrite($b->[0], $b->[1]);
    die "body: $!" unless defined $n && $n == length($b->[1]);
    $b->[1] = "";
  }
}
my $night = @ARGV && $ARGV[0] eq "night";
my $buffer;
while (my $line = <STDIN>) {
  chomp $line;
  my ($path, $flag, $conference) = split / /, $line;
  my $name = $flag eq "Y" ? sprintf(".bench/AREA%03d.BODY", $conference) : ".bench/ALLFILES.BODY";
  my $b = $body{$name} //= do {
    open(my $fh, ">", $name) or die "$name: $!";
    [$fh, ""];
  };
  my $out;
  unless ($night) {
    unlink "$path.BAK";
    link($path, "$path.BAK") or die "link $path: $!";
    open($out, ">", "$path.TMP") or die "$path.TMP: $!";
  }
  open(my $in, "<", $path) or die "$path: $!";
  while (my $n = sysread($in, $buffer, 1 << 20)) {
    if ($out) {
      my $w = syswrite($out, $buffer, $n);
      die "$path.TMP: $!" unless defined $w && $w == $n;
    }
    put($b, $buffer, 0);
  }
  if ($out) { close($out) or die "$path.TMP: $!"; }
  close($in);
}
put($_, "", 1) for values %body;
close($_->[0]) or die "body: $!" for values %body;
PERL

# time_baseline [durable]: the baseline on $work/run.
time_baseline() {
  local start end
  start=$(now)
  (
    set -e
    cd "$work/run"
    mkdir -p .bench/bak
    xargs -d '\n' cat <"$work/read.list" >/dev/null
    xargs -d '\n' cp -p --parents -t .bench/bak <"$work/copy.list"
    tar -C .bench/bak -cf - -T "$work/copy.list" | tee ALLFILES | tar -xf -
    if [ "${1:-}" = durable ]; then
      xargs -d '\n' sync ALLFILES <"$work/copy.list"
    fi
  )
  end=$(now)
  elapsed "$start" "$end"
}

# The small outputs ("PATH SIZE" on stdin: the header files, the Bulletin,
# the directory lists), each written in place at the size the run writes it.
cat >"$work/floor_small.pl" <<'PERL'
use strict;
use warnings;
use File::Basename qw(dirname);
use File::Path qw(make_path);
my $bytes = "x" x 65536;
while (my $line = <STDIN>) {
  chomp $line;
  my ($path, $size) = split / /, $line;
  # A first run makes the folders of the header files, as the run does.
  my $out;
  unless (open($out, ">", $path)) {
    make_path(dirname($path));
    open($out, ">", $path) or die "$path: $!";
  }
  while ($size > 0) {
    my $n = $size > length($bytes) ? length($bytes) : $size;
    syswrite($out, $bytes, $n) == $n or die "$path: $!";
    $size -= $n;
  }
  close($out) or die "$path: $!";
}
PERL

# time_floor [night]: the fair floor on $work/run. A first run: every listing
# read twice (counted, then copied), backed up by a hard link, written to a
# temporary beside it and into its body; the bodies joined; the small outputs
# written; the temporaries synced and renamed. At night the run leaves the
# listings alone: each is read once (into its body, or counted), the bodies
# joined, the small outputs written, and only the joined listings synced and
# renamed.
time_floor() {
  local start end mode=${1:-first}
  start=$(now)
  (
    set -e
    cd "$work/run"
    mkdir -p .bench
    if [ "$mode" = night ]; then
      # The listings only counted (shared ones), read once; the others are
      # read once into their bodies.
      if [ -s "$work/tally.list" ]; then xargs -d '\n' cat <"$work/tally.list" >/dev/null; fi
      perl "$work/floor_copy.pl" night <"$work/floor.list"
    else
      # The count: every listing the run reads.
      xargs -d '\n' cat <"$work/read.list" >/dev/null
      # The copy: backups, temporaries, bodies.
      perl "$work/floor_copy.pl" <"$work/floor.list"
    fi
    perl "$work/floor_small.pl" <"$work/small.list"
    # The joins: head, body and end of each listing into its temporary.
    : >.bench/joined
    for body in .bench/*.BODY; do
      base=$(basename "$body" .BODY)
      cat "$base.TKL" "$body" "$base.END" >"$base.TXT.TMP"
      printf '%s\n' "$base.TXT" >>.bench/joined
    done
    # One sync of every temporary, then each into place.
    if [ "$mode" = night ]; then
      sed 's/$/.TMP/' .bench/joined | xargs -d '\n' sync
      perl -ne 'chomp; rename("$_.TMP", $_) or die "rename $_: $!"' <.bench/joined
    else
      { sed 's/$/.TMP/' "$work/copy.list"; sed 's/$/.TMP/' .bench/joined; } | xargs -d '\n' sync
      { cat "$work/copy.list" .bench/joined; } |
        perl -ne 'chomp; rename("$_.TMP", $_) or die "rename $_: $!"'
    fi
    rm -f .bench/*.BODY
  )
  end=$(now)
  elapsed "$start" "$end"
}

# time_limit [night]: the physical limit on $work/run (bench/disk_limit.c):
# every listing read once, every output written once at the size the run
# writes it, the backups' hard links (a first run), the replaced files synced
# on several threads and renamed.
time_limit() {
  local start end plan=$work/limit.first
  if [ "${1:-}" = night ]; then plan=$work/limit.night; fi
  start=$(now)
  (cd "$work/run" && "$work/disk_limit" 8 <"$plan")
  end=$(now)
  elapsed "$start" "$end"
}

# The files a run writes, from the board before (main) and after its first
# run (night): "PATH SIZE" of each output that is not a listing, a backup or
# a joined listing (small.list), of the joined listings (joined.list), and the
# limit's plans.
output_lists() {
  (cd "$work/$1" && find . -type f -printf '%P %s %T@\n' | sort) >"$work/before.files"
  (cd "$work/$2" && find . -type f -printf '%P %s %T@\n' | sort) >"$work/after.files"
  comm -13 "$work/before.files" "$work/after.files" | awk '{ print $1, $2 }' >"$work/written.files"
  awk 'NR == FNR { listing[$0] = 1; next }
       $1 ~ /\.BAK$/ || $1 == "TRELK.LCK" || $1 == "TEMP.NDX" || $1 ~ /^\.bench/ { next }
       $1 == "ALLFILES.TXT" || $1 ~ /^AREA[0-9]+\.TXT$/ { print > "'"$work"'/joined.list"; next }
       !($1 in listing) { print }' "$work/copy.list" "$work/written.files" >"$work/small.list"
  touch "$work/joined.list"
  {
    sort -u "$work/read.list" | sed 's/^/R /'
    sed 's/^/L /' "$work/copy.list"
    sed 's/^/W /' "$work/small.list"
    awk 'NR == FNR { size[$1] = $2; next } { print "P", $0, size[$0] + 0 }' \
      "$work/after.files" "$work/copy.list"
    sed 's/^/P /' "$work/joined.list"
  } >"$work/limit.first"
  {
    sort -u "$work/read.list" | sed 's/^/R /'
    sed 's/^/W /' "$work/small.list"
    sed 's/^/P /' "$work/joined.list"
  } >"$work/limit.night"
}

listing_lines() { awk '/^# listing_lines=/ { sub(/.*=/, "", $2); print $2 }' "$work/$1/MANIFEST"; }

say "trelk benchmark: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
say "program: $trelk"
fstype=$(df -PT "$work" | awk 'NR == 2 { print $2 }')
say "work: $work ($fstype on $(df -PT "$work" | awk 'NR == 2 { print $1 }'))"

make_board main "$conferences" "$dirs" "$lines"
manifest_lists main
say "board: $conferences conferences x $dirs directories x $lines lines: $(listing_lines main) listing lines, $(du -sh "$work/main" | cut -f1)"

# Each copy ends up about four times the board (backups, header files, the
# listings joined); the copies stay until the end.
board_kb=$(du -sk "$work/main" | cut -f1)
runs=$((4 * rounds))
if [ "$night" = 1 ]; then runs=$((runs + 2 * rounds + 1)); fi
if [ -n "$other" ]; then runs=$((runs + 2 * rounds)); fi
if [ "$can_pty" = 1 ]; then runs=$((runs + 2 * rounds)); fi
if [ "$can_pty" = 1 ] && [ -n "$other" ]; then runs=$((runs + 2 * rounds)); fi
if [ "$double" = 1 ]; then runs=$((runs + 3 * rounds)); fi
if command -v cc >/dev/null; then runs=$((runs + 3 * rounds)); fi
if [ "$mode" = smoke ]; then runs=7; fi
if [ "$fstype" = tmpfs ]; then runs=2; fi
need_kb=$((board_kb * 4 * runs))
free_kb=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
say "disk: $runs copies of the board need about $((need_kb / 1024)) MiB, $((free_kb / 1024)) MiB free"
if [ "$need_kb" -gt "$free_kb" ]; then
  echo "run_bench.sh: not enough free space in $work; give fewer --rounds or another --work" >&2
  exit 1
fi

# The board after one run: the nightly board, and what a run writes (for
# the floors' small outputs and the limit's plans).
fresh main
time_trelk >/dev/null
cp -a "$work/run/." "$work/night"
output_lists main night
say "outputs: $(wc -l <"$work/copy.list") listings rewritten, $(wc -l <"$work/joined.list") joined, $(wc -l <"$work/small.list") small outputs ($(awk '{ s += $2 } END { print s + 0 }' "$work/small.list") bytes)"

# The physical limit's program, when a C compiler is at hand.
limit=0
if command -v cc >/dev/null && cc -O2 -pthread -o "$work/disk_limit" "$here/disk_limit.c" 2>/dev/null; then
  limit=1
fi

if [ "$mode" = smoke ]; then
  fresh main
  seconds=$(time_trelk)
  say "trelk (plain): ${seconds} s, peak $(cat "$work/peak" 2>/dev/null || echo '?') KiB"
  # The baseline and the terminal run are informative only here.
  fresh main
  if seconds=$(time_baseline 2>/dev/null); then say "baseline: ${seconds} s"; fi
  fresh main
  # The floors and the limit are this script's own: they must work.
  seconds=$(time_floor)
  say "fair floor: ${seconds} s"
  fresh night
  seconds=$(time_floor night)
  say "fair floor at night: ${seconds} s"
  if [ "$limit" = 1 ]; then
    fresh main
    seconds=$(time_limit)
    say "physical limit: ${seconds} s"
    fresh night
    seconds=$(time_limit night)
    say "physical limit at night: ${seconds} s"
  fi
  if [ "$can_pty" = 1 ]; then
    fresh main
    seconds=$(time_pty)
    say "trelk (status screen on a terminal): ${seconds} s"
  fi
  say "smoke: ok"
  exit 0
fi

# The no-flush library, when a C compiler is at hand.
noflush=0
if command -v cc >/dev/null; then
  printf '%s\n' 'int fsync(int fd) { (void)fd; return 0; }' \
    'int fdatasync(int fd) { (void)fd; return 0; }' \
    'int syncfs(int fd) { (void)fd; return 0; }' \
    'int sync_file_range(int fd, long long o, long long n, unsigned f) { (void)fd; (void)o; (void)n; (void)f; return 0; }' \
    >"$work/no_flush.c"
  if cc -shared -fPIC -O2 -o "$work/no_flush.so" "$work/no_flush.c" 2>/dev/null; then noflush=1; fi
fi

declare -a t_trelk=() t_base=() t_durable=() t_noflush=() t_pty=() t_plain2=() peaks=()
declare -a t_floor=() t_night=() t_nightfloor=() t_other=() t_othernight=()
declare -a t_otherpty=() t_otherplain=() t_limit=() t_nightlimit=()
kinds="trelk base durable floor"
if [ "$noflush" = 1 ]; then kinds="trelk base noflush durable floor"; fi
if [ "$limit" = 1 ]; then kinds="$kinds limit"; fi
if [ "$night" = 1 ]; then
  kinds="$kinds night nightfloor"
  if [ "$limit" = 1 ]; then kinds="$kinds nightlimit"; fi
fi
if [ -n "$other" ]; then
  kinds="$kinds other"
  if [ "$night" = 1 ]; then kinds="$kinds othernight"; fi
fi
for ((round = 1; round <= rounds; round++)); do
  if ((round % 2)); then order=$kinds; else order=$(printf '%s\n' $kinds | tac | tr '\n' ' '); fi
  for kind in $order; do
    case "$kind" in night|nightfloor|nightlimit|othernight) ;; *) fresh main ;; esac
    case "$kind" in
      trelk) t_trelk+=("$(time_trelk)"); peaks+=("$(cat "$work/peak" 2>/dev/null || echo 0)") ;;
      noflush) t_noflush+=("$(time_trelk noflush)") ;;
      base) t_base+=("$(time_baseline)") ;;
      durable) t_durable+=("$(time_baseline durable)") ;;
      floor) t_floor+=("$(time_floor)") ;;
      limit) t_limit+=("$(time_limit)") ;;
      other) t_other+=("$(time_trelk other)") ;;
    esac
    case "$kind" in
      night) fresh night; t_night+=("$(time_trelk)"); peaks+=("$(cat "$work/peak" 2>/dev/null || echo 0)") ;;
      nightfloor) fresh night; t_nightfloor+=("$(time_floor night)") ;;
      nightlimit) fresh night; t_nightlimit+=("$(time_limit night)") ;;
      othernight) fresh night; t_othernight+=("$(time_trelk other)") ;;
    esac
  done
  say "round $round: trelk ${t_trelk[-1]} s, baseline ${t_base[-1]} s, durable baseline ${t_durable[-1]} s, floor ${t_floor[-1]} s${t_limit:+, limit ${t_limit[-1]} s}${t_noflush:+, trelk without flushes ${t_noflush[-1]} s}${t_night:+, nightly trelk ${t_night[-1]} s, nightly floor ${t_nightfloor[-1]} s${t_nightlimit:+, nightly limit ${t_nightlimit[-1]} s}}${t_other:+, compared: ${t_other[-1]} s${t_othernight:+, nightly ${t_othernight[-1]} s}}"
done

m_trelk=$(printf '%s\n' "${t_trelk[@]}" | median)
m_base=$(printf '%s\n' "${t_base[@]}" | median)
m_durable=$(printf '%s\n' "${t_durable[@]}" | median)
m_floor=$(printf '%s\n' "${t_floor[@]}" | median)
if [ "$night" = 1 ]; then
  m_night=$(printf '%s\n' "${t_night[@]}" | median)
  m_nightfloor=$(printf '%s\n' "${t_nightfloor[@]}" | median)
fi
directories=$(wc -l <"$work/copy.list")
if [ "$noflush" = 1 ]; then m_noflush=$(printf '%s\n' "${t_noflush[@]}" | median); fi
peak=$(printf '%s\n' "${peaks[@]}" | sort -n | tail -1)

if [ "$can_pty" = 1 ]; then
  for ((round = 1; round <= rounds; round++)); do
    pty_kinds="pty plain"
    if [ -n "$other" ]; then pty_kinds="pty plain otherpty otherplain"; fi
    if ((round % 2)); then order=$pty_kinds; else order=$(printf '%s\n' $pty_kinds | tac | tr '\n' ' '); fi
    for kind in $order; do
      fresh main
      case "$kind" in
        pty) t_pty+=("$(time_pty)"); shown_trelk=$(cat "$work/shown") ;;
        plain) t_plain2+=("$(time_trelk)") ;;
        otherpty) t_otherpty+=("$(time_pty other)"); shown_other=$(cat "$work/shown") ;;
        otherplain) t_otherplain+=("$(time_trelk other)") ;;
      esac
    done
    say "round $round: status screen ${t_pty[-1]} s ($shown_trelk bytes shown), plain ${t_plain2[-1]} s${t_otherpty:+; compared: status screen ${t_otherpty[-1]} s ($shown_other bytes shown), plain ${t_otherplain[-1]} s}"
  done
  m_pty=$(printf '%s\n' "${t_pty[@]}" | median)
  m_plain2=$(printf '%s\n' "${t_plain2[@]}" | median)
  if [ -n "$other" ]; then
    m_otherpty=$(printf '%s\n' "${t_otherpty[@]}" | median)
    m_otherplain=$(printf '%s\n' "${t_otherplain[@]}" | median)
  fi
fi

if [ "$double" = 1 ]; then
  case "$double_by" in
    conferences) d_conferences=$((conferences * 2)) d_dirs=$dirs d_lines=$lines ;;
    dirs) d_conferences=$conferences d_dirs=$((dirs * 2)) d_lines=$lines ;;
    lines) d_conferences=$conferences d_dirs=$dirs d_lines=$((lines * 2)) ;;
    *) echo "run_bench.sh: --double-by conferences, dirs or lines" >&2; exit 2 ;;
  esac
  make_board double "$d_conferences" "$d_dirs" "$d_lines"
  declare -a t_double=() t_single=() double_peaks=()
  for ((round = 1; round <= rounds; round++)); do
    if ((round % 2)); then order="double main"; else order="main double"; fi
    for kind in $order; do
      fresh "$kind"
      case "$kind" in
        double) t_double+=("$(time_trelk)"); double_peaks+=("$(cat "$work/peak" 2>/dev/null || echo 0)") ;;
        main) t_single+=("$(time_trelk)") ;;
      esac
    done
    say "round $round: doubled board ${t_double[-1]} s, board ${t_single[-1]} s"
  done
  m_double=$(printf '%s\n' "${t_double[@]}" | median)
  m_single=$(printf '%s\n' "${t_single[@]}" | median)
  double_peak=$(printf '%s\n' "${double_peaks[@]}" | sort -n | tail -1)
fi

say ""
say "medians of $rounds rounds:"
say "  trelk, plain mode:       $m_trelk s"
say "  baseline:                $m_base s   trelk / baseline = $(ratio "$m_trelk" "$m_base")"
say "  durable baseline:        $m_durable s   trelk / durable baseline = $(ratio "$m_trelk" "$m_durable")"
if [ "$noflush" = 1 ]; then
  say "  trelk without flushes:   $m_noflush s   against the baseline = $(ratio "$m_noflush" "$m_base")"
fi
say "  fair floor (first run):  $m_floor s   trelk / floor = $(ratio "$m_trelk" "$m_floor")"
if [ "$limit" = 1 ]; then
  m_limit=$(printf '%s\n' "${t_limit[@]}" | median)
  say "  physical limit (first):  $m_limit s   trelk / limit = $(ratio "$m_trelk" "$m_limit")   floor / limit = $(ratio "$m_floor" "$m_limit")"
fi
if [ "$night" = 1 ]; then
  say "  nightly run:             $m_night s   fair floor $m_nightfloor s   trelk / floor = $(ratio "$m_night" "$m_nightfloor")"
  if [ "$limit" = 1 ]; then
    m_nightlimit=$(printf '%s\n' "${t_nightlimit[@]}" | median)
    say "  physical limit (night):  $m_nightlimit s   nightly trelk / limit = $(ratio "$m_night" "$m_nightlimit")   floor / limit = $(ratio "$m_nightfloor" "$m_nightlimit")"
  fi
fi
if [ -n "$other" ]; then
  m_other=$(printf '%s\n' "${t_other[@]}" | median)
  say "  compared ($other_trelk): first run $m_other s (trelk / it = $(ratio "$m_trelk" "$m_other"))"
  if [ "$night" = 1 ]; then
    m_othernight=$(printf '%s\n' "${t_othernight[@]}" | median)
    say "  compared, nightly run: $m_othernight s (trelk / it = $(ratio "$m_night" "$m_othernight"))"
  fi
fi
per_dir() { awk -v t="$1" -v n="$directories" 'BEGIN { printf "%.3f", 1000 * t / n }'; }
say "  per directory ($directories listings rewritten): first run $(per_dir "$m_trelk") ms${m_night:+, nightly run $(per_dir "$m_night") ms}"
say "  peak memory of trelk:    ${peak:-?} KiB"
if [ "$can_pty" = 1 ]; then
  say "  status screen (pty$([ "$drain" = 0 ] || printf ' draining %s B/s' "$drain")): $m_pty s   against plain $m_plain2 s: $(ratio "$m_pty" "$m_plain2")"
  if [ -n "$other" ]; then
    say "  compared, status screen: $m_otherpty s   against plain $m_otherplain s: $(ratio "$m_otherpty" "$m_otherplain")"
  fi
fi
if [ "$double" = 1 ]; then
  say "  doubled board ($d_conferences x $d_dirs x $d_lines, $(listing_lines double) lines): $m_double s   against $m_single s: $(ratio "$m_double" "$m_single"), peak memory ${double_peak:-?} KiB"
fi
