#!/usr/bin/env bash
# scripts/setup.sh [run]: installs the Debian packages that the build and the
# tests need (as root), or names the missing ones (as another user); then the npm
# package of the DOSBox-X tests, from its lock file, into
# pmconf/dos/tests/dosbox_x/node_modules. With `run`, only what building and
# running the programs needs (scripts/run-main.sh): no tests, no window, no npm.
# With `dos`, that and the DOS build, its disk image and DOSBox (scripts/run-dos.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-all}
case $mode in
  run | dos | all) ;;
  *) echo "usage: scripts/setup.sh [run | dos]" >&2; exit 2 ;;
esac

# Building the programs (cmake -DBUILD_TESTING=OFF).
run_packages=(
  build-essential cmake pkg-config libtomlplusplus-dev
)
# The DOS programs (nasm beside g++), their disk image (mtools) and DOSBox to run them.
dos_packages=(
  nasm mtools dosbox
)
# The tests, the benchmarks, the window and pictures, the DOS builds' other emulators.
packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  libsdl2-dev libpng-dev
  xvfb xauth libxtst-dev xdotool
  seabios
  bochs bochs-term bochsbios vgabios
  linux-perf valgrind time
  strace
  nodejs
)
# Debian's npm, unless the Node.js installed already brings its own.
command -v npm >/dev/null || packages+=(npm)
if [ "$mode" = run ]; then
  packages=("${run_packages[@]}")
elif [ "$mode" = dos ]; then
  packages=("${run_packages[@]}" "${dos_packages[@]}")
else
  packages+=("${run_packages[@]}" "${dos_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -ne 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "Please install these Debian packages (as root): apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

[ "$mode" = all ] || exit 0

# The version the lock file pins; reinstalled when another one is there.
dosbox_x=pmconf/dos/tests/dosbox_x
wanted=$(node -p "require('./$dosbox_x/package-lock.json').packages['node_modules/emulators'].version")
found=$(node -p "try { require('./$dosbox_x/node_modules/emulators/package.json').version } catch { '' }")
if [ "$found" != "$wanted" ]; then
  (cd "$dosbox_x" && npm ci --no-audit --no-fund --ignore-scripts)
fi
