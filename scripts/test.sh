#!/usr/bin/env bash
# Sets up, builds (normal and address+undefined sanitizer builds) and runs every
# test, builds the product code with strict warnings, and the bounded fuzz runs;
# ends with one line that counts them all. The strict leg, the check of a build
# without the test kit and the fuzz build go on beside the two test legs (their
# output follows them), as the builds' serial steps (the whole-program links,
# the configure runs) and the emulator tests leave processors free. The fuzz
# targets run at the end, all at once and alone, so that each has the
# processor time it had when they ran one after another. JOBS=<n> sets the parallel jobs of the builds and
# of ctest (all processors by default).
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
trap 'wait; rm -rf "$side"' EXIT  # a leg that stops early waits for those beside

# The strict leg: the product code alone (host and DOS, no tests) with conversions
# and pedantry as errors; it counts as one test.
(
  cmake -S . -B build-strict -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTRICT_WARNINGS=ON >/dev/null &&
    cmake --build build-strict -j"$side_jobs" --target product
) >"$side/strict.log" 2>&1 &
strict_pid=$!
# The build of a machine with the run packages only: no tests (so no GoogleTest
# looked for), no SDL2, no libpng; its programs build and run. It counts as one test.
JOBS=$side_jobs bash scripts/run-only-check.sh build-run-only >"$side/run_only.log" 2>&1 &
run_only_pid=$!
# The fuzz targets' build (their runs follow the test legs).
FUZZ_JOBS=$side_jobs bash scripts/fuzz.sh build >"$side/fuzz_build.log" 2>&1 &
fuzz_build_pid=$!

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

bash scripts/build.sh build
run_ctest build

bash scripts/build.sh build-asan -DSANITIZE=ON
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
wait "$fuzz_build_pid" || true
if bash scripts/fuzz.sh; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  status=1
fi

echo "tests: $passed passed, $failed failed"
exit $status
