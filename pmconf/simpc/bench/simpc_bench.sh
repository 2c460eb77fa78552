#!/usr/bin/env bash
# The simulated PC's figures, as counts of host instructions or as ratios to a
# peer measured in the same run (these machines are shared and noisy):
#   - instructions of one switch of each return method (simpc-switches);
#   - instructions of a whole `pmconf -v -t` on at286, at386 and kbc-stuck;
#   - `pmconf -s` start-up against /bin/true (wall time of many runs each, interleaved);
#   - the largest resident size of `pmconf -s` with extended_kb = 15360 against 1024.
# Usage: pmconf/simpc/bench/simpc_bench.sh [BUILD_DIR]   (default: build)
# Instruction counts come from `perf stat -e instructions:u`, else from
# valgrind's callgrind; a figure whose tool is missing is skipped with a line
# that says so. Not a test: it reports, it does not judge.
set -euo pipefail
cd "$(dirname "$0")/../../.."
build=$(cd "${1:-build}" && pwd)
bin=$build/bin
for tool in pmconf simpc-switches make-sample-kernel; do
  [ -x "$bin/$tool" ] || { echo "simpc_bench: $bin/$tool is missing: build first (scripts/build.sh build)" >&2; exit 1; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/simpc-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
keys=$scratch/keys
yes ' ' | head -c 4000 > "$keys" || true

counter=none
if perf stat -e instructions:u -x, -o "$scratch/probe" true 2>/dev/null &&
   grep -q '^[0-9]' "$scratch/probe"; then
  counter=perf
elif command -v valgrind >/dev/null; then
  counter=callgrind
fi

# instructions CMD...: the user-space instructions CMD executes (its status ignored).
instructions() {
  case $counter in
    perf)
      perf stat -e instructions:u -x, -o "$scratch/count" "$@" < "$keys" > /dev/null 2>&1 || true
      grep 'instructions' "$scratch/count" | cut -d, -f1 ;;
    callgrind)
      valgrind --tool=callgrind --callgrind-out-file="$scratch/cg" "$@" < "$keys" > /dev/null 2> "$scratch/cg.err" || true
      sed -n 's/^==[0-9]*== Collected : //p' "$scratch/cg.err" ;;
  esac
}

if [ "$counter" = none ]; then
  echo "skipped: instruction counts (neither perf stat nor valgrind works here)"
else
  echo "instruction counts by $counter"
  # Two series of switches; the difference over 9,000 is one switch, without the set-up.
  for case in "at286 1 code-9" "at286 2 code-A" "at286-9p 3 code-9P" "at386 4 386-switch" "td386 5 Touchdown"; do
    set -- $case
    small=$(instructions "$bin/simpc-switches" "$1" "$2" 1000)
    large=$(instructions "$bin/simpc-switches" "$1" "$2" 10000)
    echo "  one $3 switch on $1: $(( (large - small) / 9000 )) instructions"
  done
  for machine in at286 at386 kbc-stuck; do
    run=$scratch/run-$machine
    mkdir "$run"
    "$bin/make-sample-kernel" "$run/PMCORE.EXE" > /dev/null
    n=$(cd "$run" && PMCONF_MACHINE=$machine instructions "$bin/pmconf" -v -t)
    echo "  pmconf -v -t on $machine: $n instructions"
  done
fi

# Start-up: the same number of runs of each, interleaved in rounds.
start=$scratch/start
mkdir "$start"
"$bin/make-sample-kernel" "$start/PMCORE.EXE" > /dev/null
now() { date +%s%N; }
pm=0 tr=0
cd "$start"
for round in 1 2 3 4 5; do
  t0=$(now); for i in $(seq 100); do "$bin/pmconf" -s > /dev/null; done; t1=$(now)
  for i in $(seq 100); do /bin/true > /dev/null; done; t2=$(now)
  pm=$(( pm + t1 - t0 )) tr=$(( tr + t2 - t1 ))
done
cd - > /dev/null
awk -v a="$pm" -v b="$tr" 'BEGIN { printf "pmconf -s start-up: %.2fx /bin/true (500 runs each)\n", a / b }'

# Memory: the largest resident size with 15 MB of extended memory against 1 MB.
if [ -x /usr/bin/time ]; then
  rss() {
    printf 'extended_kb = %s\n' "$1" > "$start/m.toml"
    (cd "$start" && PMCONF_MACHINE=./m.toml /usr/bin/time -f %M -o "$start/rss" "$bin/pmconf" -s > /dev/null)
    cat "$start/rss"
  }
  small=$(rss 1024) large=$(rss 15360)
  awk -v a="$large" -v b="$small" \
    'BEGIN { printf "pmconf -s resident size: %.2fx with extended_kb = 15360 against 1024 (%d KB, %d KB)\n", a / b, a, b }'
else
  echo "skipped: resident size (no /usr/bin/time: install Debian's time)"
fi
