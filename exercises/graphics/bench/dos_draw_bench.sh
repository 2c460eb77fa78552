#!/usr/bin/env bash
# The DOS drawing benchmark (not a test): THROWPLO.EXE drawing 10 m/s at 45
# degrees against PIXLOOP.EXE, a bare loop of as many mode-12h pixel writes (the
# count of the Linux throwplot's putpixel calls for the same input). Both enter and
# leave mode 12h through the BIOS. In one DOSBox start with a fixed cycle count,
# so that the emulated processor runs the same instructions per millisecond on any
# host, ROUNDS times in turn; each program is timed inside DOS by the BIOS tick
# count (55 ms a tick), summed over the rounds.
#
#   exercises/graphics/bench/dos_draw_bench.sh [build-dir]   (default: build)
#   CYCLES=20000 ROUNDS=20                                  (the defaults)
set -euo pipefail
cd "$(dirname "$0")/../../.."
source tests/support/dosbox_bench.sh
build=${1:-build}
dos="$build/bin/dos"
cycles=${CYCLES:-20000}
rounds=${ROUNDS:-20}
dosbox_bench_require "$dos" THROWPLO PIXLOOP TICKS
[ -x "$build/bin/throwplot" ] || { echo "missing $build/bin/throwplot" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/graphics-dos-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
drive="$scratch/c"
mkdir "$drive"
for program in THROWPLO PIXLOOP TICKS; do cp "$dos/$program.EXE" "$drive/"; done
printf '10\n45\nk' > "$drive/KEYS.TXT"

# As many pixel writes as the plot makes.
printf '10\n45\nk' | GRAPHICS_HEADLESS=1 GRAPHICS_CALL_LOG="$scratch/calls.log" "$build/bin/throwplot" >/dev/null
points=$(grep -c '^putpixel ' "$scratch/calls.log")

{
  echo "@echo off"
  for ((r = 0; r < rounds; ++r)); do
    echo "TICKS >>T.TXT"
    echo "THROWPLO <KEYS.TXT >NUL"
    echo "TICKS >>T.TXT"
    echo "PIXLOOP $points >NUL"
    echo "TICKS >>T.TXT"
  done
  echo "exit"
} | sed 's/$/\r/' > "$drive/RUN.BAT"

# The emulated PC of the DOS tests (one template), at a fixed cycle count.
dosbox_bench_run "$scratch" "$drive" "$cycles"

ticks=$(find "$drive" -maxdepth 1 -iname T.TXT)
awk -v cycles="$cycles" -v rounds="$rounds" -v points="$points" '
  { t[NR - 1] = $2 }
  END {
    for (r = 0; r < rounds; ++r) {
      b = r * 3
      plot += t[b + 1] - t[b]; bare += t[b + 2] - t[b + 1]
    }
    printf "DOSBox, cycles=fixed %d, %d rounds; BIOS ticks (55 ms) summed over the rounds\n", cycles, rounds
    printf "THROWPLO 10 m/s at 45 degrees (%d points): %d ticks, PIXLOOP %d: %d ticks, ratio %.2fx (goal <= 1.50x)\n",
           points, plot, points, bare, bare ? plot / bare : 0
  }' "$ticks"
