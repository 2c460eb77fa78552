#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, under the address and undefined-behaviour
# sanitizers, and runs them all at once, each for a bounded time from its seed
# corpus kept in the project. scripts/fuzz.sh [seconds per target]   (default 20,
# or $FUZZ_SECONDS; $FUZZ_JOBS: build jobs, default all processors). Each target
# runs as long as it would alone; on fewer cores than targets they share the
# processors for that time. scripts/fuzz.sh build: builds them and stops.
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

CC=clang CXX=clang++ cmake -S . -B "$dir" -DFUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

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

# Every target that built starts now; each ends after its own time.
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
  "$dir/bin/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/$target-" "$work" "$seeds" >"$dir/$target.log" 2>&1 &
  pid[$target]=$!
done
echo "== ${#pid[@]} fuzz targets at once, ${seconds}s each"

# Their reports, in the order above.
for target in "${targets[@]}"; do
  [ -n "${pid[$target]:-}" ] || continue
  echo "== $target: ${seconds}s"
  if ! wait "${pid[$target]}"; then
    echo "$target FAILED (see $dir/$target.log and $dir/artifacts/)"
    tail -n 40 "$dir/$target.log"
    status=1
  else
    grep -E "stat::number_of_executed_units|Done" "$dir/$target.log" | tail -n 2 || true
  fi
done
exit $status
