# Sourced by the DOS benchmarks (bash): one DOSBox start that runs a prepared drive.
#
#   dosbox_bench_run SCRATCH DRIVE CYCLES
#
# Writes SCRATCH/dosbox.conf from the DOS tests' template (the emulated PC of the
# DOS tests: a 386 with XMS and no EMS, DRIVE as C:, which runs its RUN.BAT, at
# the fixed cycle count CYCLES) and runs DOSBox headless in SCRATCH, with HOME
# there, for 30 minutes at the most. When DOSBox fails or times out, the calling
# script ends with status 2 (its log is SCRATCH/dosbox.log).
dosbox_bench_template="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/pmconf/dos/tests/dosbox.conf.in"

dosbox_bench_run() {
  local scratch=$1 drive=$2 cycles=$3
  sed -e 's/@CPUTYPE@/386/' -e "s/@CYCLES@/fixed $cycles/" -e 's/@XMS@/true/' -e 's/@EMS@/false/' \
    -e "s|@DRIVE@|\"$drive\"|" "$dosbox_bench_template" > "$scratch/dosbox.conf"
  (cd "$scratch" && HOME="$scratch" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout -k 5 1800 dosbox -conf dosbox.conf -exit >dosbox.log 2>&1) || {
    echo "DOSBox failed or timed out" >&2; exit 2; }
}
