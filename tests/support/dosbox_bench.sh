# Sourced by the DOS benchmarks (bash): DOSBox starts that run a prepared drive.
#
#   dosbox_bench_require DOS_DIR PROGRAM...    (before anything else)
#   dosbox_bench_run SCRATCH DRIVE CYCLES      (the two below, once)
#   dosbox_bench_config SCRATCH DRIVE CYCLES
#   dosbox_bench_start SCRATCH
#
# dosbox_bench_require ends the calling script with status 2 unless each
# DOS_DIR/PROGRAM.EXE is built and dosbox is installed. dosbox_bench_config writes SCRATCH/dosbox.conf from the DOS tests' template (the
# emulated PC of the DOS tests: a 386 with XMS and no EMS, DRIVE as C:, which runs
# its RUN.BAT, at the fixed cycle count CYCLES). dosbox_bench_start runs DOSBox on
# it headless in SCRATCH, with HOME there, for 30 minutes at the most; when DOSBox
# fails or times out, the calling script (or subshell) ends with status 2 (its log
# is SCRATCH/dosbox.log).
#
# DOSBox-X (the npm package of the DOS tests, under Node.js), for an 80286:
#
#   dosbox_x_bench_require                     (before anything else)
#   dosbox_x_bench_run SCRATCH CPUTYPE CYCLES
#
# dosbox_x_bench_require ends the calling script with status 2 unless Node.js
# and the package (scripts/setup.sh) are there. dosbox_x_bench_run writes
# SCRATCH/dosbox.conf from the same template (processor CPUTYPE, fixed CYCLES)
# and runs SCRATCH/c/RUN.BAT, whose last line must be
# "echo $dosbox_x_bench_end_line"; the drive's files then come back to
# SCRATCH/c. DOSBox-X that failed inside itself (its runner's status 3) starts
# again up to five times; any other failure, or 30 minutes, ends the calling
# script with status 2 (its log is SCRATCH/dosbox.log).
dosbox_bench_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
dosbox_bench_template="$dosbox_bench_root/pmconf/dos/tests/dosbox.conf.in"
dosbox_x_bench_runner="$dosbox_bench_root/pmconf/dos/tests/dosbox_x/run.mjs"
dosbox_x_bench_end_line="RUN.BAT has ended"

dosbox_bench_require() {
  local dos=$1 program
  shift
  for program in "$@"; do
    [ -f "$dos/$program.EXE" ] || { echo "missing $dos/$program.EXE (build first)" >&2; exit 2; }
  done
  command -v dosbox >/dev/null || { echo "dosbox is not installed (scripts/setup.sh)" >&2; exit 2; }
}

dosbox_bench_config() {
  local scratch=$1 drive=$2 cycles=$3
  sed -e 's/@CPUTYPE@/386/' -e "s/@CYCLES@/fixed $cycles/" -e 's/@XMS@/true/' -e 's/@EMS@/false/' \
    -e "s|@DRIVE@|\"$drive\"|" "$dosbox_bench_template" > "$scratch/dosbox.conf"
}

dosbox_bench_start() {
  local scratch=$1
  (cd "$scratch" && HOME="$scratch" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout -k 5 1800 dosbox -conf dosbox.conf -exit >dosbox.log 2>&1) || {
    echo "DOSBox failed or timed out" >&2; exit 2; }
}

dosbox_bench_run() {
  dosbox_bench_config "$1" "$2" "$3"
  dosbox_bench_start "$1"
}

dosbox_x_bench_require() {
  command -v node >/dev/null || { echo "Node.js is not installed (scripts/setup.sh)" >&2; exit 2; }
  [ -f "$(dirname "$dosbox_x_bench_runner")/node_modules/emulators/package.json" ] ||
    { echo "the npm package of DOSBox-X is not installed (scripts/setup.sh)" >&2; exit 2; }
}

dosbox_x_bench_run() {
  local scratch=$1 cputype=$2 cycles=$3 start status
  sed -e "s/@CPUTYPE@/$cputype/" -e "s/@CYCLES@/fixed $cycles/" -e 's/@XMS@/true/' -e 's/@EMS@/false/' \
    -e 's|@DRIVE@|.|' "$dosbox_bench_template" > "$scratch/dosbox.conf"
  for start in 1 2 3 4 5 6; do
    status=0
    (cd "$scratch" && HOME="$scratch" timeout -k 5 1800 node "$dosbox_x_bench_runner" . "$dosbox_x_bench_end_line" \
      >/dev/null 2>&1) || status=$?
    [ "$status" -eq 3 ] || break
    sleep $((3 * start))
  done
  [ "$status" -eq 0 ] || { echo "DOSBox-X failed or timed out (status $status)" >&2; exit 2; }
}
