#!/usr/bin/env bash
# Sets up, builds the DOS disk image and opens DOSBox on its programs, for a
# user with a desktop: the image's files are copied into a scratch folder,
# which becomes drive C: (pmconf writes into the sample kernel file PMCORE.EXE
# and its checkpoint beside it), and the image itself, also copied, becomes the
# floppy drive A:. Builds in build-run/ (no tests); the build's output goes to
# build-run/build-dos.log, shown when the build fails. JOBS=<n> sets the
# parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run-dos.sh opens a DOSBox window: it needs a desktop (no DISPLAY is set)." >&2
  echo "The disk image alone: cmake --build <build dir> --target dos_disk (bin/pmcore-dos.img)." >&2
  exit 1
fi
bash scripts/setup.sh dos
dir=build-run
mkdir -p "$dir"
log=$dir/build-dos.log
echo "Building the DOS disk image in $PWD/$dir (log: $log) ..."
if ! { cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF &&
  cmake --build "$dir" -j"${JOBS:-$(nproc)}" --target dos_disk; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "The build failed; the whole log is $log" >&2
  exit 1
fi
image=$PWD/$dir/bin/pmcore-dos.img
if [ ! -f "$image" ]; then
  echo "No disk image was built (see $log: the DOS tools or mtools are missing)." >&2
  exit 1
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pmcore-dos.XXXXXX")
cp "$image" "$scratch/PMCORE.IMG"
mkdir "$scratch/c"
MTOOLS_SKIP_CHECK=1 mcopy -i "$scratch/PMCORE.IMG" -n -m '::/*' "$scratch/c/"
echo "Working in $scratch/c (drive C:; the disk image is drive A:)"
exec dosbox -c "mount c \"$scratch/c\"" -c "imgmount a \"$scratch/PMCORE.IMG\" -t floppy" -c "c:" -c "type README.TXT"
