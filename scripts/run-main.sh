#!/usr/bin/env bash
# Sets up, builds and runs the main job: pmconf in configure mode (-v -t) on the
# default simulated machine, against a fresh sample kernel file in a scratch folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pmconf-run.XXXXXX")
./build/bin/make-sample-kernel "$scratch/PMCORE.EXE"
echo "Working in $scratch"
cd "$scratch"
exec "$OLDPWD/build/bin/pmconf" -v -t
