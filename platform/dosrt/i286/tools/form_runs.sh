#!/usr/bin/env bash
# How often each 80386 instruction form runs in a whole PMCONF.EXE -v -t
# configure run: STEPCNT.COM single-steps it on DOSBox-X's 80386 (the emulated
# PC of the DOS tests, a fresh sample kernel, the keys from a file as the DOS
# tests give them), and dos_instruction_forms weighs the program's listing by
# the counts. A second run of the same (STEPCNT /C with the program's form map)
# counts where chains of forms begin: the entries into the INT 6 handler, which
# carries on with the next form while there is one, up to 32 of them.
#
#   platform/dosrt/i286/tools/form_runs.sh [build-dir]     (default: build)
#   TOP=25          forms listed, most run first (0: all)
#   CYCLES=30000    DOSBox-X's fixed cycle count
#
# Counted: every instruction of PMCONF's code that runs in real mode, except the
# body of the switch series (pmconf::switch_series: its first instruction is
# counted, then stepping stops until it returns; its protected-mode stretch must
# not be single-stepped). Interrupts clear the trap flag, so the BIOS, DOS and the
# program's interrupt handlers are not counted. Status 2 when something is
# missing or the run did not finish.
set -euo pipefail
cd "$(dirname "$0")/../../../.."
build=${1:-build}
top=${TOP:-25}
cycles=${CYCLES:-30000}
elf="$build/pmconf/dos/dos_pmconf.objects/PMCONF.EXE.elf"
tool="$build/bin/dos_instruction_forms"
runner=pmconf/dos/tests/dosbox_x/run.mjs
for file in "$build/bin/dos/PMCONF.EXE" "$build/bin/dos/STEPCNT.COM" "$elf" "$tool" "$build/bin/make-sample-kernel"; do
  [ -e "$file" ] || { echo "missing $file (build first)" >&2; exit 2; }
done
node=$(command -v node || command -v nodejs) || { echo "Node.js is not installed (scripts/setup.sh)" >&2; exit 2; }
[ -f "$(dirname "$runner")/node_modules/emulators/package.json" ] ||
  { echo "the npm package emulators is not installed (scripts/setup.sh)" >&2; exit 2; }

# The one routine left untraced, by its symbol in this build.
series_symbol=_ZN6pmconf13switch_seriesERNS_11AnalysisRunEt
stop=$(nm "$elf" | awk -v s="$series_symbol" '$3 == s { print $1 }')
[ -n "$stop" ] || { echo "no $series_symbol in $elf" >&2; exit 2; }
stop=${stop: -4}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/form-runs-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
drive="$scratch/c"
mkdir "$drive"
cp "$build/bin/dos/PMCONF.EXE" "$build/bin/dos/STEPCNT.COM" "$drive/"
"$build/bin/make-sample-kernel" "$drive/KERNEL.ORG" >/dev/null
"$tool" --form-map "$drive/FORMS.MAP" --check platform/dosrt/i286/forms.txt --list /dev/null "$elf" ||
  { echo "cannot write the form map" >&2; exit 2; }
keys='            '
printf '%s' "$keys" > "$drive/KEYS.TXT"
end_line="RUN.BAT has ended"
{
  echo "@echo off"
  for run in RUNS CHAINS; do
    option=
    [ "$run" = CHAINS ] && option="/C FORMS.MAP "
    echo "copy KERNEL.ORG PMCORE.EXE >NUL"
    echo "if exist *.DB del *.DB"
    echo "STEPCNT $option$stop PMCONF.EXE -v -t <KEYS.TXT >$run.TXT"
    echo "ren STEPS.BIN $run.BIN"
  done
  echo "echo $end_line"
} | sed 's/$/\r/' > "$drive/RUN.BAT"
sed -e 's/@CPUTYPE@/386/' -e "s/@CYCLES@/fixed $cycles/" -e 's/@XMS@/true/' -e 's/@EMS@/false/' \
  -e 's|@DRIVE@|.|' pmconf/dos/tests/dosbox.conf.in > "$scratch/dosbox.conf"

# DOSBox-X that failed inside itself (its runner's status 3) left the drive as it
# was and starts again, as the DOS tests do it, after growing pauses.
runner_path=$(pwd)/$runner
for start in 1 2 3 4 5 6; do
  status=0
  (cd "$scratch" && HOME="$scratch" timeout -k 5 1800 "$node" "$runner_path" . "$end_line" >/dev/null 2>&1) ||
    status=$?
  [ "$status" -eq 3 ] || break
  sleep $((3 * start))
done
[ "$status" -eq 0 ] || { echo "DOSBox-X failed (status $status), its log:" >&2; tail -20 "$scratch/dosbox.log" >&2; exit 2; }
for run in RUNS CHAINS; do
  out=$(find "$drive" -maxdepth 1 -iname $run.TXT)
  grep -qi "updated" "$out" 2>/dev/null && [ -n "$(find "$drive" -maxdepth 1 -iname $run.BIN)" ] ||
    { echo "the configure run did not finish:" >&2; cat "$out" >&2 2>/dev/null || true; exit 2; }
done
conf=$(find "$drive" -maxdepth 1 -iname RUNS.TXT)
# The two runs took one path: the same lines, but for the switch time.
diff <(grep -av "switch time" "$conf") <(grep -av "switch time" "$(find "$drive" -maxdepth 1 -iname CHAINS.TXT)") \
  >/dev/null || echo "note: the second run printed other lines than the first; the entries are of another path"
steps=$(find "$drive" -maxdepth 1 -iname RUNS.BIN)
chains=$(find "$drive" -maxdepth 1 -iname CHAINS.BIN)

series_runs=$(od -An -tu4 -j $((16#$stop * 4)) -N4 "$steps" | tr -d ' ')
method=$(grep -a "Shutdown method:" "$conf" | tr -d '\r\t' | sed 's/  */ /g')
printf 'PMCONF.EXE -v -t on DOSBox-X'"'"'s 80386 (cycles fixed %s), keys from a file (%d spaces), %s\n' \
  "$cycles" "${#keys}" "$method"
printf 'counted: PMCONF'"'"'s code in real mode; the switch series (%s at %sh) entered %s times, its body not stepped\n' \
  pmconf::switch_series "$stop" "$series_runs"
listing="$scratch/listing.txt"
"$tool" --counts "$steps" --entries "$chains" --check platform/dosrt/i286/forms.txt --list "$listing" "$elf" 2>"$scratch/errors.txt" ||
  { cat "$scratch/errors.txt" >&2; exit 2; }
sed -e "1s|^[^:]*: |PMCONF.EXE: |" "$listing" | c++filt | awk -F'\t' -v top="$top" '
  /^  routine\t/ {
    if (!routines++) print "where they ran (every instruction, by routine, most run first; the entries begun there):"
    if (top == 0 || routines <= top) { sub(/^  routine\t/, "  "); print }
    next
  }
  /^  [0-9]+\t/ { if (top != 0 && ++forms > top) next }
  { print }
  END {
    if (top != 0 && forms > top) printf "  (%d more forms, TOP=0 lists all)\n", forms - top
    if (top != 0 && routines > top) printf "  (%d more routines)\n", routines - top
  }'
