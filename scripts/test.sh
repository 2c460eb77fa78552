#!/usr/bin/env bash
# Sets up, builds (normal and address+undefined sanitizer builds) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
status=0

bash scripts/build.sh build
(cd build && ctest --output-on-failure -j"$jobs") || status=1

bash scripts/build.sh build-asan -DSANITIZE=ON
(cd build-asan && ctest --output-on-failure -j"$jobs") || status=1

if [ -f scripts/fuzz.sh ]; then
  bash scripts/fuzz.sh || status=1
fi

exit $status
