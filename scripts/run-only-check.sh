#!/usr/bin/env bash
# scripts/run-only-check.sh <dir>: configures <dir> as a machine with only the run
# packages would (-DBUILD_TESTING=OFF, GoogleTest, SDL2 and libpng not found),
# builds the programs and runs each once; fails on the first step that does not.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-run-only}
mkdir -p "$dir"
log=$dir/check.log
# GoogleTest disabled too: a find_package(GTest REQUIRED) left outside the tests
# stops the configuration.
if ! { cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug ${DEBUG_INFO:+-DDEBUG_INFO="$DEBUG_INFO"} -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON &&
  cmake --build "$dir" -j"${JOBS:-$(nproc)}" --target pmconf pmdb make-sample-kernel throwplot; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "run-only build: the build failed (log: $log)" >&2
  exit 1
fi
bin=$(cd "$dir/bin" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/run-only.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
fail() {
  echo "run-only build: $*" >&2
  exit 1
}
"$bin/make-sample-kernel" PMCORE.EXE
"$bin/pmconf" -s >pmconf.out 2>&1 || fail "pmconf -s failed: $(cat pmconf.out)"
grep -q "machine not in database" pmconf.out || fail "pmconf -s said: $(cat pmconf.out)"
"$bin/pmdb" list >pmdb.out 2>&1 || fail "pmdb list failed: $(cat pmdb.out)"
# No window and no PNG output: the program runs as without a display, and a
# picture asked for is refused with its reason, no file written.
printf '10\n45\n\n' | GRAPHICS_PNG=picture.png "$bin/throwplot" >throwplot.out 2>&1 || true
grep -q "this build has no PNG output" throwplot.out || fail "throwplot said: $(cat throwplot.out)"
[ ! -e picture.png ] || fail "throwplot wrote a picture without libpng"
echo "run-only build: pmconf, pmdb, make-sample-kernel and throwplot built and ran without GoogleTest, SDL2 and libpng"
