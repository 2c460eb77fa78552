#!/usr/bin/env bash
# A whole PMCONF.EXE -v -t run on DOSBox-X's 80286, where the 80286 handler
# carries out the compiler's 80386 instructions, against the same run on its
# 80386 at the same fixed cycle count (the emulated processor runs the same
# number of instructions per millisecond in both). Prints the ratio of the two
# times (goal: at most 3x).
#
# The two runs are the same program on the same kernel file and keys, but not
# the same work: on the 80286 the analysis tries, checks and times codes 9 and
# A where the 80386 tries and times its own switch. That ratio is the whole
# run's, as a user of each machine waits for it. A third run gives the handler's
# own share: PMC286.EXE, built from the same sources with a processor probe that
# takes the 80386 for an 80286, does the 80286's work natively on the 80386.
#
# One DOSBox-X start per processor runs ROUNDS configure runs, each timed
# inside DOS by the BIOS tick count (TICKS.EXE, 55 ms a tick) and summed.
#
#   pmconf/dos/bench/i286_bench.sh [build-dir]     (default: build)
#   CYCLES=30000 ROUNDS=6                          (the defaults)
set -euo pipefail
cd "$(dirname "$0")/../../.."
source tests/support/dosbox_bench.sh
build=${1:-build}
dos="$build/bin/dos"
cycles=${CYCLES:-30000}
rounds=${ROUNDS:-6}
for program in PMCONF TICKS; do
  [ -f "$dos/$program.EXE" ] || { echo "missing $dos/$program.EXE (build first)" >&2; exit 2; }
done
cmake --build "$build" --target dos_pmconf_as_80286 >/dev/null
[ -x "$build/bin/make-sample-kernel" ] || { echo "missing $build/bin/make-sample-kernel" >&2; exit 2; }
dosbox_x_bench_require

scratch=$(mktemp -d "${TMPDIR:-/tmp}/pmconf-i286-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Ticks of the ROUNDS configure runs of PROGRAM (default PMCONF.EXE) on CPUTYPE,
# summed; ends the script with status 2 when a run did not write its entry.
time_runs() {
  local cputype=$1 program=${2:-PMCONF.EXE} drive="$scratch/c"
  rm -rf "$drive"
  mkdir "$drive"
  cp "$dos/$program" "$drive/PMCONF.EXE"
  cp "$dos/TICKS.EXE" "$drive/"
  "$build/bin/make-sample-kernel" "$drive/KERNEL.ORG" >/dev/null
  # More keys than any prompt of either analysis asks for.
  printf '%24s' '' > "$drive/KEYS.TXT"
  {
    echo "@echo off"
    for ((r = 0; r < rounds; ++r)); do
      echo "copy KERNEL.ORG PMCORE.EXE >NUL"
      echo "TICKS >>T.TXT"
      echo "PMCONF -v -t <KEYS.TXT >CONF$r.TXT"
      echo "TICKS >>T.TXT"
    done
    echo "echo $dosbox_x_bench_end_line"
  } | sed 's/$/\r/' > "$drive/RUN.BAT"
  dosbox_x_bench_run "$scratch" "$cputype" "$cycles"
  for ((r = 0; r < rounds; ++r)); do
    local out
    out=$(find "$drive" -maxdepth 1 -iname "CONF$r.TXT")
    grep -qi "updated" "$out" 2>/dev/null || {
      echo "the configure run on the $cputype did not finish:" >&2; cat "$out" >&2 || true; exit 2; }
  done
  # The switch time the first run reported, for the summary.
  grep -ai -m1 "switch time:" "$(find "$drive" -maxdepth 1 -iname CONF0.TXT)" | tr -d '\r' | sed 's/^ *//' \
    > "$scratch/switch-$cputype-$program"
  awk '{ t[NR - 1] = $2 } END { for (i = 0; i + 1 < NR; i += 2) sum += t[i + 1] - t[i]; print sum }' \
    "$(find "$drive" -maxdepth 1 -iname T.TXT)"
}

native=$(time_runs 386)
emulated=$(time_runs 286)
same_work=$(time_runs 386 PMC286.EXE)
printf 'DOSBox-X, cycles=fixed %d, %d configure runs (PMCONF -v -t) each; BIOS ticks (55 ms) summed\n' \
  "$cycles" "$rounds"
awk -v native="$native" -v emulated="$emulated" -v same="$same_work" 'BEGIN {
  printf "80386: %d ticks, 80286 through the handler: %d ticks, ratio %.2fx (goal <= 3x)\n",
    native, emulated, (native > 0 ? emulated / native : 0)
  printf "the 80286 analysis natively on the 80386 (PMC286.EXE): %d ticks; the handler'"'"'s share: ratio %.2fx\n",
    same, (same > 0 ? emulated / same : 0)
}'
printf 'reported: 80386 "%s", 80286 "%s", PMC286.EXE on the 80386 "%s"\n' "$(cat "$scratch/switch-386-PMCONF.EXE")" \
  "$(cat "$scratch/switch-286-PMCONF.EXE")" "$(cat "$scratch/switch-386-PMC286.EXE")"
