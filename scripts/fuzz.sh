#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan and UBSan) and runs each for a
# bounded time from a scratch copy of its seed corpus; fails on any crash,
# sanitizer report, failed property, timeout or memory blow-up.
#
#   scripts/fuzz.sh                 every target for 60 s, as many at once as cores
#   scripts/fuzz.sh 3600            every target for an hour (by hand)
#   FUZZ_TARGETS="records config" scripts/fuzz.sh 600
#
# Environment: FUZZ_SECONDS (the first argument wins), FUZZ_TARGETS (names of
# fuzz/<name>_fuzz.cc; default all), FUZZ_JOBS (targets at once; default the
# number of cores), BUILD_DIR (default build-fuzz), FUZZ_OUT (logs and crash
# inputs; default $BUILD_DIR/fuzz-out), TMPDIR (scratch; by default the
# targets' own files go to /dev/shm when it has room), FUZZ_KEEP_CORPUS=1
# keeps the grown corpora in $FUZZ_OUT/corpus-<name>.
#
# Each run starts from fuzz/corpus/<name> and fuzz/regressions/<name>, copied
# to a scratch directory, so the repository's seeds never change. A crash
# input is kept as $FUZZ_OUT/<name>/crash-*; replay it with
# $BUILD_DIR/fuzz_<name> <file>.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-${FUZZ_SECONDS:-60}}
build_dir=${BUILD_DIR:-build-fuzz}
out=${FUZZ_OUT:-$build_dir/fuzz-out}
jobs=${FUZZ_JOBS:-$(nproc)}

if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ is needed (apt-get install clang libclang-rt-14-dev)" >&2
  exit 1
fi

targets=()
if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$FUZZ_TARGETS"
else
  for src in fuzz/*_fuzz.cc; do
    name=$(basename "$src" _fuzz.cc)
    targets+=("$name")
  done
fi

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTRELK_FUZZ=ON \
  -DTRELK_TESTS=OFF -DTRELK_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

rm -rf "$out"
mkdir -p "$out"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/trelk-fuzz-run-XXXXXX")
# The targets write and remove many small files per input: a memory file
# system with room to spare makes them several times faster than a disk.
work_parent=$scratch
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ] &&
   [ "$(df --output=avail -k /dev/shm 2>/dev/null | tail -n 1)" -gt 262144 ] 2>/dev/null; then
  work_parent=$(mktemp -d /dev/shm/trelk-fuzz-work-XXXXXX)
fi
trap 'rm -rf "$scratch"; [ "$work_parent" = "$scratch" ] || rm -rf "$work_parent"' EXIT

# Runs one target; its log is $out/<name>.log.
run_target() {
  local name=$1
  local corpus="$scratch/corpus-$name"
  local work="$work_parent/tmp-$name"
  mkdir -p "$corpus" "$work" "$out/$name"
  # The seeds, and the inputs that once found a fault.
  for seeds in "fuzz/corpus/$name" "fuzz/regressions/$name"; do
    if [ -d "$seeds" ]; then cp -R "$seeds/." "$corpus/"; fi
  done
  local args=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 -max_len=65536
              -print_final_stats=1 -artifact_prefix="$out/$name/")
  if [ -f "fuzz/$name.dict" ]; then args+=(-dict="fuzz/$name.dict"); fi
  local status=0
  # Each target makes its scratch files under its own TMPDIR.
  TMPDIR="$work" "$build_dir/fuzz_$name" "${args[@]}" "$corpus" >"$out/$name.log" 2>&1 || status=$?
  if [ "${FUZZ_KEEP_CORPUS:-0}" = 1 ]; then cp -R "$corpus" "$out/corpus-$name"; fi
  return "$status"
}

declare -A pid_of=()
failed=()
start=$(date +%s)
wait_one() {
  local done_pid status=0 name
  wait -n -p done_pid "${!pid_of[@]}" || status=$?
  name=${pid_of[$done_pid]}
  unset "pid_of[$done_pid]"
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$name.log" | tail -n 1)
  if [ "$status" -eq 0 ]; then
    echo "fuzz_$name: clean, ${runs:-?} executions in ${seconds} s"
  else
    echo "fuzz_$name: FAILED (status $status) after ${runs:-?} executions; log $out/$name.log" >&2
    grep -E -A12 "^==[0-9]+==ERROR|runtime error|fuzz property failed|SUMMARY|Test unit written" \
      "$out/$name.log" | head -n 60 >&2 || true
    failed+=("$name")
  fi
}

for name in "${targets[@]}"; do
  while [ "${#pid_of[@]}" -ge "$jobs" ]; do wait_one; done
  run_target "$name" &
  pid_of[$!]=$name
done
while [ "${#pid_of[@]}" -gt 0 ]; do wait_one; done

echo "fuzzing took $(($(date +%s) - start)) s"
if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz.sh: failing targets: ${failed[*]}" >&2
  exit 1
fi
