#!/usr/bin/env bash
# Sets up, builds and runs the main job: pmconf in configure mode (-v -t) on the
# default simulated machine, against a fresh sample kernel file in a scratch folder.
# Needs only the run packages (scripts/setup.sh run) and builds only the two
# programs it runs, in build-run/ (no tests); the build's output goes to
# build-run/build.log, shown when the build fails. JOBS=<n> sets the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh run
dir=build-run
mkdir -p "$dir"
log=$dir/build.log
echo "Building pmconf and make-sample-kernel in $PWD/$dir (log: $log) ..."
if ! { cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF &&
  cmake --build "$dir" -j"${JOBS:-$(nproc)}" --target pmconf make-sample-kernel; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "The build failed; the whole log is $log" >&2
  exit 1
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pmconf-run.XXXXXX")
"./$dir/bin/make-sample-kernel" "$scratch/PMCORE.EXE"
echo "Working in $scratch"
cd "$scratch"
exec "$OLDPWD/$dir/bin/pmconf" -v -t
