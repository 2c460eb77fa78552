#!/usr/bin/env bash
# The DOS build's benchmarks in DOSBox, with a fixed cycle count so that the
# emulated processor runs the same instructions per millisecond on any host:
#
#   1. PMCONF.EXE -g on a 16 MiB kernel file against READFILE.EXE, which only
#      reads the same file in 16 KB blocks;
#   2. the share of the BIOS identification search in a PMCONF.EXE -v -t run:
#      BIOSID.EXE runs the same search 10 times (less BIOSID.EXE 0, its start),
#      one tenth of that against the whole configure run.
#
# A series is one DOSBox start that runs everything ROUNDS times in turn; each
# program is timed inside DOS by the BIOS tick count (55 ms a tick), summed over
# the rounds. DOSBox's file reads take host time, so a series's ratio moves with
# the host's load: SERIES series run one after another, and each one's ratios
# are printed with the worst of them.
#
#   pmconf/dos/bench/dos_bench.sh [build-dir]     (default: build)
#   CYCLES=20000 ROUNDS=5 SERIES=5                (the defaults)
set -euo pipefail
cd "$(dirname "$0")/../../.."
source tests/support/dosbox_bench.sh
build=${1:-build}
dos="$build/bin/dos"
cycles=${CYCLES:-20000}
rounds=${ROUNDS:-5}
series=${SERIES:-5}
dosbox_bench_require "$dos" PMCONF READFILE BIOSID TICKS
[ -x "$build/bin/make-sample-kernel" ] || { echo "missing $build/bin/make-sample-kernel" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/pmconf-dos-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
drive="$scratch/c"
mkdir "$drive"
for program in PMCONF READFILE BIOSID TICKS; do cp "$dos/$program.EXE" "$drive/"; done

# 16 MiB of random bytes with the marker and a table of one free slot near the
# end, behind a byte that no marker begins with.
size=$((16 * 1024 * 1024))
{
  head -c $((size - 4096)) /dev/urandom
  printf '\n!!MACHINE_DB!!\001\000'
  head -c 16 /dev/zero
  head -c $((4096 - 1 - 14 - 2 - 16)) /dev/urandom
} > "$drive/BIG.BIN"
"$build/bin/make-sample-kernel" "$drive/KERNEL.ORG" >/dev/null
printf '%12s' '' > "$drive/KEYS.TXT"

{
  echo "@echo off"
  for ((r = 0; r < rounds; ++r)); do
    echo "TICKS >>T.TXT"
    echo "READFILE BIG.BIN >NUL"
    echo "TICKS >>T.TXT"
    echo "PMCONF -g -kBIG.BIN >NUL"
    echo "TICKS >>T.TXT"
    echo "copy KERNEL.ORG PMCORE.EXE >NUL"
    echo "TICKS >>T.TXT"
    echo "PMCONF -v -t <KEYS.TXT >CONF.TXT"
    echo "TICKS >>T.TXT"
    echo "BIOSID 10 >>ID.TXT"
    echo "TICKS >>T.TXT"
    echo "BIOSID 0 >NUL"
    echo "TICKS >>T.TXT"
  done
  echo "exit"
} | sed 's/$/\r/' > "$drive/RUN.BAT"

# The emulated PC of the DOS tests (one template), at a fixed cycle count.
dosbox_bench_config "$scratch" "$drive" "$cycles"

# One series: one DOSBox start; prints "<-g ticks> <READFILE ticks> <-v -t ticks>
# <10 searches> <none>", summed over the rounds.
run_series() {
  rm -f "$drive"/[Tt].[Tt][Xx][Tt] "$drive"/[Ii][Dd].[Tt][Xx][Tt] "$drive"/[Cc][Oo][Nn][Ff].[Tt][Xx][Tt]
  dosbox_bench_start "$scratch"
  grep -qi "updated" "$drive"/[Cc][Oo][Nn][Ff].[Tt][Xx][Tt] 2>/dev/null || {
    echo "the configure run did not finish:" >&2; cat "$drive"/[Cc][Oo][Nn][Ff].[Tt][Xx][Tt] >&2 || true; exit 2; }
  awk -v rounds="$rounds" '
    { t[NR - 1] = $2 }
    END {
      for (r = 0; r < rounds; ++r) {
        b = r * 7
        read += t[b + 1] - t[b]; check += t[b + 2] - t[b + 1]
        conf += t[b + 4] - t[b + 3]; ten += t[b + 5] - t[b + 4]; zero += t[b + 6] - t[b + 5]
      }
      print check, read, conf, ten, zero
    }' "$(find "$drive" -maxdepth 1 -iname T.TXT)"
}

printf 'DOSBox, cycles=fixed %d, %d series of %d rounds; BIOS ticks (55 ms) summed over a series\n' \
  "$cycles" "$series" "$rounds"
results=()
for ((s = 1; s <= series; ++s)); do
  line=$(run_series) || exit 2
  results+=("$s $line")
done
id=$(head -1 "$(find "$drive" -maxdepth 1 -iname ID.TXT)" | tr -d '\r')
echo "BIOS identification: $id"
printf '%s\n' "${results[@]}" | awk '
  {
    ratio = $2 / $3; search = ($5 - $6) / 10; share = 100 * search / $4
    printf "series %d: PMCONF -g on 16 MiB %d ticks, READFILE (16 KB blocks) %d ticks, ratio %.2fx; ", $1, $2, $3, ratio
    printf "PMCONF -v -t %d ticks, BIOS identification %.1f ticks a search, %.1f %%\n", $4, search, share
    if (ratio > worst) worst = ratio
    if (share > worst_share) worst_share = share
  }
  END {
    printf "worst PMCONF -g / READFILE: %.2fx (goal <= 1.30x)\n", worst
    printf "worst share of the BIOS identification search in PMCONF -v -t: %.1f %% (goal <= 10 %%)\n", worst_share
  }'
