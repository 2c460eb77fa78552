#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh <dir> [cmake options...]
# JOBS=<n> sets the parallel jobs (all processors by default); DEBUG_INFO=full
# or lines, the tree's debug information (CMakeLists.txt; kept as it was when unset).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}; shift || true
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${DEBUG_INFO:+-DDEBUG_INFO="$DEBUG_INFO"} "$@" >/dev/null
cmake --build "$dir" -j"${JOBS:-$(nproc)}"
