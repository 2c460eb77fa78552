#!/usr/bin/env bash
# Start-up of a console exercise on DOS against PMCONF.EXE -h, in one DOSBox
# start with a fixed cycle count (the emulated processor runs the same
# instructions per millisecond on any host): FUNCTAB.EXE on empty redirected
# input (start-up, clear screen, its first question, the end of input, the key
# wait, the end) and PMCONF.EXE -h (start-up, the help text, the end), each RUNS
# times in turn, ROUNDS times; each batch of runs is timed inside DOS by the
# BIOS tick count (55 ms a tick), summed over the rounds. Prints the ratio.
#
#   exercises/common/bench/dos_startup_bench.sh [build-dir]    (default: build)
#   CYCLES=20000 RUNS=1500 ROUNDS=3                            (the defaults)
set -euo pipefail
cd "$(dirname "$0")/../../.."
source tests/support/dosbox_bench.sh
build=${1:-build}
dos="$build/bin/dos"
cycles=${CYCLES:-20000}
runs=${RUNS:-1500}
rounds=${ROUNDS:-3}
dosbox_bench_require "$dos" FUNCTAB PMCONF TICKS

scratch=$(mktemp -d "${TMPDIR:-/tmp}/exercise-dos-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
drive="$scratch/c"
mkdir "$drive"
for program in FUNCTAB PMCONF TICKS; do cp "$dos/$program.EXE" "$drive/"; done
: > "$drive/EMPTY.TXT"

{
  echo "@echo off"
  for ((r = 0; r < rounds; ++r)); do
    echo "TICKS >>T.TXT"
    for ((i = 0; i < runs; ++i)); do echo "FUNCTAB <EMPTY.TXT >NUL"; done
    echo "TICKS >>T.TXT"
    for ((i = 0; i < runs; ++i)); do echo "PMCONF -h >NUL"; done
    echo "TICKS >>T.TXT"
  done
  echo "FUNCTAB <EMPTY.TXT >F.TXT"
  echo "PMCONF -h >P.TXT"
  echo "exit"
} | sed 's/$/\r/' > "$drive/RUN.BAT"

# The emulated PC of the DOS tests (one template), at a fixed cycle count.
dosbox_bench_run "$scratch" "$drive" "$cycles"
# Both programs must have done their work, not failed at once.
grep -qi "intervallum" "$(find "$drive" -maxdepth 1 -iname F.TXT)" || { echo "FUNCTAB.EXE did not run" >&2; exit 2; }
[ "$(wc -l < "$(find "$drive" -maxdepth 1 -iname P.TXT)")" -gt 5 ] || { echo "PMCONF.EXE -h did not run" >&2; exit 2; }

awk -v cycles="$cycles" -v runs="$runs" -v rounds="$rounds" '
  { t[NR - 1] = $2 }
  END {
    for (r = 0; r < rounds; ++r) {
      b = r * 3
      exercise += t[b + 1] - t[b]; pmconf += t[b + 2] - t[b + 1]
    }
    printf "DOSBox, cycles=fixed %d, %d runs each, %d rounds; BIOS ticks (55 ms) summed over the rounds\n",
           cycles, runs, rounds
    printf "FUNCTAB.EXE start-up: %d ticks, PMCONF.EXE -h: %d ticks, ratio %.2fx (goal <= 1.20x)\n",
           exercise, pmconf, exercise / pmconf
  }' "$(find "$drive" -maxdepth 1 -iname T.TXT)"
