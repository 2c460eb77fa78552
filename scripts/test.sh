#!/usr/bin/env bash
# Sets up, builds (normal and address+undefined sanitizer builds) and runs every
# test, builds the product code with strict warnings, and the bounded fuzz runs;
# ends with one line that counts them all. The strict leg, the check of a build
# without the test kit and the fuzz build go on beside the two test legs (their
# output follows them), as the builds' serial steps (the whole-program links,
# the configure runs) and the emulator tests leave processors free. The fuzz
# targets run once built, all at once and at the lowest priority, so they take
# the processors the rest leaves free; each is bounded by the processor time it
# spends (scripts/fuzz.sh), not by the clock, so it fuzzes as long as it did
# alone. JOBS=<n> sets the parallel jobs of the builds and of ctest (all
# processors by default).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=${JOBS:-$(nproc)}
export JOBS=$jobs  # scripts/build.sh's
side_jobs=$(( (jobs + 1) / 2 ))  # each of the legs beside
status=0
passed=0
failed=0
side=$(mktemp -d)
# Every tree of the test command carries line tables only (CMakeLists.txt,
# DEBUG_INFO): the same machine code, stack traces with files and lines.
export DEBUG_INFO=lines  # scripts/build.sh's, fuzz.sh's and run-only-check.sh's
trap 'wait; rm -rf "$side"' EXIT  # a leg that stops early waits for those beside

# The strict leg: the product code alone (host and DOS, no tests) with conversions
# and pedantry as errors; it counts as one test.
(
  cmake -S . -B build-strict -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEBUG_INFO="$DEBUG_INFO" -DSTRICT_WARNINGS=ON >/dev/null &&
    cmake --build build-strict -j"$side_jobs" --target product
) >"$side/strict.log" 2>&1 &
strict_pid=$!
# The build of a machine with the run packages only: no tests (so no GoogleTest
# looked for), no SDL2, no libpng; its programs build and run. It counts as one test.
JOBS=$side_jobs bash scripts/run-only-check.sh build-run-only >"$side/run_only.log" 2>&1 &
run_only_pid=$!
# The fuzz targets' build, then their runs at the lowest priority.
{
  FUZZ_JOBS=$side_jobs bash scripts/fuzz.sh build && nice -n 19 bash scripts/fuzz.sh
} >"$side/fuzz.log" 2>&1 &
fuzz_pid=$!

# Runs ctest in one build tree (further arguments go to ctest) and adds its
# counts to the totals.
run_ctest() {
  local dir=$1 log
  shift
  log=$(mktemp)
  (cd "$dir" && ctest --output-on-failure -j"$jobs" "$@") | tee "$log" || status=1
  local summary
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
  if [ -z "$summary" ]; then
    status=1
    failed=$((failed + 1))
  else
    local bad total
    bad=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
    total=$(sed -E 's/.* tests failed out of ([0-9]+).*/\1/' <<<"$summary")
    failed=$((failed + bad))
    passed=$((passed + total - bad))
  fi
  rm -f "$log"
}

# The DOS programs and disk images of a build tree, as hashes by name.
dos_hashes() {
  (cd "$1/bin/dos" && sha256sum -- *)
}

# The test cases' own files compile at -Og (CMakeLists.txt,
# TEST_FILES_OPTIMISATION); what they test compiles as it always does.
bash scripts/build.sh build -DTEST_FILES_OPTIMISATION=-Og
run_ctest build

bash scripts/build.sh build-asan -DSANITIZE=ON -DTEST_FILES_OPTIMISATION=-Og
# The tests that run the DOS programs in an emulator (DOSBox, DOSBox-X, Bochs;
# CTest label "emulator")
# run in one leg only when the sanitizer build's DOS programs are the normal
# build's byte for byte: the DOS compiler knows no sanitizer, and the hashes
# below show it rather than assume it. Any difference runs them here too.
normal_dos=$(dos_hashes build 2>/dev/null || true)
if [ -n "$normal_dos" ] && [ "$normal_dos" = "$(dos_hashes build-asan 2>/dev/null || true)" ]; then
  echo "The sanitizer build's DOS programs are the normal build's ($(wc -l <<<"$normal_dos") files, same SHA-256):" \
    "its emulator tests ran in the normal leg"
  run_ctest build-asan -LE emulator
else
  echo "The sanitizer build's DOS programs differ from the normal build's: its emulator tests run too"
  run_ctest build-asan
fi

# The legs beside, as they ended.
for leg in strict run_only; do
  pid_var=${leg}_pid
  echo "== the $leg leg"
  if wait "${!pid_var}"; then
    tail -n 40 "$side/$leg.log"
    passed=$((passed + 1))
  else
    cat "$side/$leg.log"
    echo "the $leg leg FAILED"
    failed=$((failed + 1))
    status=1
  fi
done

# The bounded fuzz runs, each for its own time; they count as one test (a
# target that did not build is reported there).
echo "== the fuzz leg"
if wait "$fuzz_pid"; then
  cat "$side/fuzz.log"
  passed=$((passed + 1))
else
  cat "$side/fuzz.log"
  echo "the fuzz leg FAILED"
  failed=$((failed + 1))
  status=1
fi

echo "tests: $passed passed, $failed failed"
exit $status
