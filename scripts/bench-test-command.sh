#!/usr/bin/env bash
# Times the test command of two commits against each other:
#   scripts/bench-test-command.sh [-n PAIRS] [-c CPUS] BASELINE [OTHER]
# OTHER is HEAD by default (committed work only). Each commit gets a fresh clone
# of this repository in a scratch folder ($BENCH_DIR, or a new one below
# $TMPDIR), set up once by its own scripts/setup.sh; then their test commands
# run in turn, baseline first, PAIRS times each (3 by default), each from
# clean build trees (git clean, the npm package of the setup kept), pinned to
# CPUS (taskset -c, 0-5 by default), with CI=true and no standard input, as CI
# runs them. It prints each run's wall time and the ratio OTHER / BASELINE of
# their medians, and fails when a run failed (its log stays in the scratch folder).
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=3
cpus=0-5
while getopts "n:c:" opt; do
  case $opt in
    n) pairs=$OPTARG ;;
    c) cpus=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: scripts/bench-test-command.sh [-n PAIRS] [-c CPUS] BASELINE [OTHER]" >&2
  exit 2
fi
[[ $pairs =~ ^[1-9][0-9]*$ ]] || { echo "PAIRS must be a positive number" >&2; exit 2; }
repo=$(pwd)
baseline=$(git rev-parse --verify "$1^{commit}")
other=$(git rev-parse --verify "${2:-HEAD}^{commit}")
scratch=${BENCH_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/bench-test-command.XXXXXX")}
mkdir -p "$scratch"
echo "scratch folder: $scratch; CPUs $cpus ($(taskset -c "$cpus" nproc) processors)"

# The npm package that the DOSBox-X tests' setup installs; kept between runs.
npm_package=pmconf/dos/tests/dosbox_x/node_modules

prepare() {
  local name=$1 commit=$2 tree=$scratch/$1
  if [ ! -d "$tree/.git" ]; then
    git clone --quiet --no-local "$repo" "$tree"
  else
    git -C "$tree" fetch --quiet origin
  fi
  git -C "$tree" checkout --quiet --detach "$commit"
  echo "$name: $(git -C "$tree" log -1 --format='%h %s' | cut -c1-90)"
  (cd "$tree" && bash scripts/setup.sh </dev/null >"$scratch/$name.setup.log" 2>&1) ||
    { echo "$name: setup failed (see $scratch/$name.setup.log)" >&2; exit 1; }
}

prepare baseline "$baseline"
prepare other "$other"

# One run of a tree's test command from clean build trees; prints its wall
# time, and fails when the test command did.
timed_run() {
  local name=$1 run=$2 tree=$scratch/$1 log start end code=0
  log=$scratch/$name.$run.log
  git -C "$tree" clean -xdfq -e "$npm_package"
  start=$(date +%s.%N)
  (cd "$tree" && CI=true taskset -c "$cpus" bash scripts/test.sh </dev/null >"$log" 2>&1) || code=$?
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f\n", e - s }'
  return $code
}

median() {
  sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

times_baseline=()
times_other=()
failed=0
for ((i = 1; i <= pairs; i++)); do
  for name in baseline other; do
    if t=$(timed_run "$name" "$i"); then
      echo "run $i $name: ${t} s"
      if [ "$name" = baseline ]; then times_baseline+=("$t"); else times_other+=("$t"); fi
    else
      echo "run $i $name: ${t} s, FAILED (see $scratch/$name.$i.log; not in the median)"
      failed=1
    fi
  done
done

if [ ${#times_baseline[@]} -gt 0 ] && [ ${#times_other[@]} -gt 0 ]; then
  mb=$(printf '%s\n' "${times_baseline[@]}" | median)
  mo=$(printf '%s\n' "${times_other[@]}" | median)
  awk -v b="$mb" -v o="$mo" \
    'BEGIN { printf "median wall time: baseline %.1f s, other %.1f s; ratio other/baseline %.2fx\n", b, o, o / b }'
fi
exit $failed
