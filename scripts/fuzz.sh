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

# A process's processor time (user and system) in clock ticks, from /proc;
# fails once the process is gone.
clock_ticks=$(getconf CLK_TCK)
processor_ticks() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  # The fields after the command name, which ends at the last ')': utime and
  # stime are the 12th and 13th of them.
  read -r -a fields <<<"${stat##*) }"
  echo $((fields[11] + fields[12]))
}

# Every target that built starts now. libFuzzer bounds a run by the clock only
# (-max_total_time, here a last resort at ten times the time plus a minute), so
# the loop below interrupts each target once it has had its processor time;
# libFuzzer then ends with its final statistics and the status 72.
interrupted=72
declare -A pid
for f in "${fuzzers[@]}"; do
  target=${f%% *}
  seeds=${f#* }
  if ! cmake --build "$dir" -j4 --target "$target" >"$dir/$target.build.log" 2>&1; then
    echo "$target does not build (see $dir/$target.build.log)"
    status=1
    continue
  fi
  work="$dir/corpus/$target"
  mkdir -p "$work"
  # New inputs go to the scratch corpus; the project's seeds are only read.
  "$dir/bin/$target" -max_total_time=$((seconds * 10 + 60)) -timeout=10 -print_final_stats=1 \
    -interrupted_exitcode=$interrupted -artifact_prefix="$dir/artifacts/$target-" \
    "$work" "$seeds" >"$dir/$target.log" 2>&1 &
  pid[$target]=$!
done
echo "== ${#pid[@]} fuzz targets at once, ${seconds} processor seconds each"

limit=$((seconds * clock_ticks))
declare -A spent
running=("${!pid[@]}")
while [ ${#running[@]} -gt 0 ]; do
  sleep 0.2
  still=()
  for target in "${running[@]}"; do
    ticks=$(processor_ticks "${pid[$target]}") || continue
    spent[$target]=$ticks
    if [ "$ticks" -ge "$limit" ]; then
      kill -INT "${pid[$target]}" 2>/dev/null || true
    elif ! grep -q '^State:[[:space:]]*Z' "/proc/${pid[$target]}/status" 2>/dev/null; then
      still+=("$target")
    fi
  done
  running=("${still[@]}")
done

# Their reports, in the order above.
for target in "${targets[@]}"; do
  [ -n "${pid[$target]:-}" ] || continue
  code=0
  wait "${pid[$target]}" || code=$?
  used=$(awk -v t="${spent[$target]:-0}" -v c="$clock_ticks" 'BEGIN { printf "%.1f", t / c }')
  echo "== $target: ${used} processor seconds"
  if [ "$code" -ne 0 ] && [ "$code" -ne "$interrupted" ]; then
    echo "$target FAILED (see $dir/$target.log and $dir/artifacts/)"
    tail -n 40 "$dir/$target.log"
    status=1
  else
    grep -E "stat::number_of_executed_units|Done" "$dir/$target.log" | tail -n 2 || true
  fi
done
exit $status
