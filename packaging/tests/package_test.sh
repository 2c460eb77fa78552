#!/usr/bin/env bash
# package_test.sh <build dir> <version>: makes the Debian package of the build
# tree with CPack into a scratch folder, unpacks it there (dpkg -x: nothing of the
# system is touched) and runs the installed programs from that root.
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/package-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack"; }
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: ${debs[*]}"
deb=${debs[0]}
[ "$(dpkg-deb -f "$deb" Package)" = pmcore-tools ] || fail "package name $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "no libc6 in Depends: $(dpkg-deb -f "$deb" Depends)"

root=$scratch/root
dpkg -x "$deb" "$root"
usr=$root/usr
for f in bin/pmconf bin/pmdb bin/make-sample-kernel bin/throwplot bin/tégla \
  share/man/man1/pmconf.1.gz share/man/man1/pmdb.1.gz share/man/man5/pmconf-profile.5.gz \
  share/doc/pmcore-tools/examples/profiles/at286.toml; do
  [ -e "$usr/$f" ] || fail "the package lacks /usr/$f"
done
if [ -d "$build/bin/dos" ]; then
  for f in PMCONF.EXE ROMDUMP.EXE FUNCTAB.EXE; do
    cmp -s "$build/bin/dos/$f" "$usr/share/pmcore-tools/dos/$f" || fail "/usr/share/pmcore-tools/dos/$f is not the build's"
  done
fi
if [ -f "$build/bin/pmcore-dos.img" ]; then
  cmp -s "$build/bin/pmcore-dos.img" "$usr/share/pmcore-tools/pmcore-dos.img" ||
    fail "/usr/share/pmcore-tools/pmcore-dos.img is not the build's disk image"
fi
for page in "$usr"/share/man/man*/*.gz; do
  gzip -t "$page" || fail "$page is no gzip file"
  zcat "$page" | grep -q "^\.TH .*pmcore-tools $version" || fail "$page lacks the version in its title"
done

# Only the unpacked root's programs: no PATH, no build tree.
work=$scratch/work
mkdir "$work"
cd "$work"
"$usr/bin/pmdb" --help >help.out || fail "pmdb --help ended with $?"
grep -q "^Usage: pmdb list" help.out || fail "pmdb --help said: $(cat help.out)"
[ "$("$usr/bin/pmdb" --version)" = "pmdb $version" ] || fail "pmdb --version said: $("$usr/bin/pmdb" --version)"
"$usr/bin/make-sample-kernel" PMCORE.EXE
env -i "$usr/bin/pmconf" -s >s.out 2>&1 || fail "pmconf -s ended with $?: $(cat s.out)"
grep -q "^PMCONF: machine not in database ([0-9a-f]\{8\})" s.out || fail "pmconf -s said: $(cat s.out)"

# Each example profile is its catalogue machine: the same BIOS checksum by file as by name.
profiles=$usr/share/doc/pmcore-tools/examples/profiles
count=0
for profile in "$profiles"/*.toml; do
  name=$(basename "$profile" .toml)
  by_file=$(env -i PMCONF_MACHINE="$profile" "$usr/bin/pmconf" -s 2>&1) || fail "$name.toml: $by_file"
  by_name=$(env -i PMCONF_MACHINE="$name" "$usr/bin/pmconf" -s 2>&1) || true
  [ "$by_file" = "$by_name" ] || fail "$name.toml gives '$by_file', the catalogue's $name '$by_name'"
  count=$((count + 1))
done
[ $count -ge 2 ] || fail "only $count example profiles"
echo "the package $(basename "$deb") unpacked and ran: pmdb --help, --version, pmconf -s, $count example profiles"
