#!/usr/bin/env bash
# Sets up, builds (normal and address+undefined sanitizer builds) and runs every
# test, builds the product code with strict warnings, then the bounded fuzz runs;
# ends with one line that counts them all.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
status=0
passed=0
failed=0

# Runs ctest in one build tree and adds its counts to the totals.
run_ctest() {
  local dir=$1 log
  log=$(mktemp)
  (cd "$dir" && ctest --output-on-failure -j"$jobs") | tee "$log" || status=1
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

bash scripts/build.sh build
run_ctest build

bash scripts/build.sh build-asan -DSANITIZE=ON
run_ctest build-asan

# The strict leg: the product code alone (host and DOS, no tests) with conversions
# and pedantry as errors; it counts as one test.
cmake -S . -B build-strict -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTRICT_WARNINGS=ON >/dev/null
if cmake --build build-strict -j"$jobs" --target product; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  status=1
fi

if bash scripts/fuzz.sh; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  status=1
fi

echo "tests: $passed passed, $failed failed"
exit $status
