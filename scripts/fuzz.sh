#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, under the address and undefined-behaviour
# sanitizers, and runs them all at once, each for a bounded time from its seed
# corpus kept in the project. scripts/fuzz.sh [seconds per target]   (default 20,
# or $FUZZ_SECONDS; $FUZZ_JOBS: build jobs, default all processors). A target's
# seconds are processor seconds: it fuzzes as long as it would alone on a
# processor of its own, however many targets and other programs share the
# processors, and takes longer on the clock where they do.
# scripts/fuzz.sh build: builds them and stops.
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=false
if [ "${1:-}" = build ]; then
  build_only=true
  shift
fi
seconds=${1:-${FUZZ_SECONDS:-20}}
dir=${FUZZ_BUILD_DIR:-build-fuzz}

# target name, then its seed corpus folder
fuzzers=(
  "pmconf_fuzz_options pmconf/fuzz/corpus/options"
  "pmconf_fuzz_characteristic pmconf/fuzz/corpus/characteristic"
  "pmconf_fuzz_kernel_file pmconf/fuzz/corpus/kernel_file"
  "pmconf_fuzz_db_copy pmconf/fuzz/corpus/db_copy"
  "fuzz_checkpoint_reader pmconf/analysis/fuzz/corpus/checkpoint_reader"
  "fuzz_machine_profile pmconf/simpc/fuzz/corpus/machine_profile"
  "dos_fuzz_number_text platform/dosrt/fuzz/corpus/number_text"
)

CC=clang CXX=clang++ cmake -S . -B "$dir" -DFUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  ${DEBUG_INFO:+-DDEBUG_INFO="$DEBUG_INFO"} >/dev/null

mkdir -p "$dir/artifacts"
status=0
targets=()
for f in "${fuzzers[@]}"; do targets+=("${f%% *}"); done
# One build of every target (a target that fails is found below, one by one).
cmake --build "$dir" -j"${FUZZ_JOBS:-$(nproc)}" --target "${targets[@]}" >"$dir/build.log" 2>&1 || true
if $build_only; then
  tail -n 5 "$dir/build.log"
  exit 0
fi

# The fields of a process's /proc stat after its command name (which ends at the
# last ')'), read without starting a process: the state is the first, utime and
# stime the 12th and 13th, the start time the 20th. Fails once the process is gone.
read_stat() {
  local line
  { read -r line <"/proc/$1/stat"; } 2>/dev/null || return 1
  read -r -a stat_fields <<<"${line##*) }"
}
clock_ticks=$(getconf CLK_TCK)
# A pause of the loop below that starts no process either: a read that waits on
# a FIFO nobody writes to.
mkfifo "$dir/pause.fifo" 2>/dev/null || [ -p "$dir/pause.fifo" ]
exec {pause_fd}<>"$dir/pause.fifo"

runnable=()
for f in "${fuzzers[@]}"; do
  target=${f%% *}
  if ! cmake --build "$dir" -j4 --target "$target" >"$dir/$target.build.log" 2>&1; then
    echo "$target does not build (see $dir/$target.build.log)"
    status=1
    continue
  fi
  mkdir -p "$dir/corpus/$target"
  runnable+=("$f")
done

# Every target that built starts now. libFuzzer bounds a run by the clock only
# (-max_total_time, here a last resort at ten times the time plus a minute), so
# the loop below interrupts each target once it has had its processor time;
# libFuzzer then ends with its final statistics and the status 72. From here
# until every target has been waited for, this script starts no process: the
# shell forgets a child's status when a new child of its own gets the same
# process number, and a process number is only the target's while the process
# started at the target's start time holds it.
interrupted=72
declare -A pid started spent code
for f in "${runnable[@]}"; do
  target=${f%% *}
  seeds=${f#* }
  # New inputs go to the scratch corpus; the project's seeds are only read.
  "$dir/bin/$target" -max_total_time=$((seconds * 10 + 60)) -timeout=10 -print_final_stats=1 \
    -interrupted_exitcode=$interrupted -artifact_prefix="$dir/artifacts/$target-" \
    "$dir/corpus/$target" "$seeds" >"$dir/$target.log" 2>&1 &
  pid[$target]=$!
  read_stat "$!" && started[$target]=${stat_fields[19]}
done

limit=$((seconds * clock_ticks))
running=("${!started[@]}")
while [ ${#running[@]} -gt 0 ]; do
  read -r -t 0.2 -u "$pause_fd" || true
  still=()
  for target in "${running[@]}"; do
    read_stat "${pid[$target]}" || continue
    [ "${stat_fields[19]}" = "${started[$target]}" ] && [ "${stat_fields[0]}" != Z ] || continue
    spent[$target]=$((stat_fields[11] + stat_fields[12]))
    if [ "${spent[$target]}" -ge "$limit" ]; then
      kill -INT "${pid[$target]}" 2>/dev/null || true
    else
      still+=("$target")
    fi
  done
  running=("${still[@]}")
done
for target in "${!pid[@]}"; do
  code[$target]=0
  wait "${pid[$target]}" || code[$target]=$?
done
exec {pause_fd}<&-
echo "== ${#pid[@]} fuzz targets at once, ${seconds} processor seconds each"

# Their reports, in the order above.
for target in "${targets[@]}"; do
  [ -n "${pid[$target]:-}" ] || continue
  ticks=${spent[$target]:-0}
  echo "== $target: $((ticks / clock_ticks)).$(((ticks % clock_ticks) * 10 / clock_ticks)) processor seconds"
  if [ "${code[$target]}" -ne 0 ] && [ "${code[$target]}" -ne "$interrupted" ]; then
    echo "$target FAILED with status ${code[$target]} (see $dir/$target.log and $dir/artifacts/)"
    tail -n 40 "$dir/$target.log"
    status=1
  else
    grep -E "stat::number_of_executed_units|Done" "$dir/$target.log" | tail -n 2 || true
  fi
done
exit $status
