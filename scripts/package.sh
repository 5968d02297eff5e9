#!/usr/bin/env bash
# Builds the Debian package of the desktop program: installs what is missing (scripts/deps.sh
# package), builds the program in build-deb/ with Debian's build flags (dpkg-buildflags, all its
# hardening), installs it into build-deb/package/ (cmake/Package.cmake) and packs that with
# dpkg-deb into
#   build-deb/<package>_<version>_<architecture>.deb
# whose path it prints last. SWARM_DEB_BUILD_DIR picks another build folder; extra arguments go
# to cmake's configure. The same commit gives the same package, byte for byte, wherever and
# whenever it is built (docs/release.md): its files are dated by the changelog (or by
# SOURCE_DATE_EPOCH where it is set), and made readable by all whatever the caller's umask.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m -- "${SWARM_DEB_BUILD_DIR:-$root/build-deb}")"
umask 022
"$root/scripts/deps.sh" package
# dpkg-buildflags maps the folder it runs in to "." in what is compiled: the checkout's, as
# the build's own maps do (cmake/Release.cmake), not the caller's.
cd "$root"

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CPPFLAGS="$(dpkg-buildflags --get CPPFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS
# A folder configured before keeps its flags: they are read at the first configure only.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DSWARM_BUILD_TESTS=OFF -DSWARM_BUILD_BENCH=OFF -DSWARM_WARNINGS_AS_ERRORS=ON "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"

# The package's files, as `cmake --install` puts them, stripped.
tree="$build/package"
rm -rf "$tree"
DESTDIR="$tree" cmake --install "$build" --strip >/dev/null
field() { sed -n "s/^$1: //p" "$build/packaging/control"; }
name="$(field Package)"
version="$(field Version)"
architecture="$(dpkg --print-architecture)"
# dpkg-shlibdeps reads a source package's debian/control: the least one, of its own.
mkdir -p "$build/shlibs/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$name" "$name" >"$build/shlibs/debian/control"
depends="$(cd "$build/shlibs" && dpkg-shlibdeps -O -e "$tree/usr/games/$name" | sed -n 's/^shlibs:Depends=//p')"
# As dpkg-gencontrol counts it: each file's KiB rounded up, 1 for a folder (whose own size
# the file system decides).
size="$(find "$tree" -printf '%y %s\n' |
  awk '$1 == "f" || $1 == "l" { n += int(($2 + 1023) / 1024); next } { n += 1 } END { print n }')"
mkdir "$tree/DEBIAN"
sed -e "s/{architecture}/$architecture/" -e "s/{installed-size}/$size/" -e "s/{depends}/$depends/" \
  "$build/packaging/control" >"$tree/DEBIAN/control"
(cd "$tree" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$tree/DEBIAN/md5sums"
# dpkg-deb dates every member and file by SOURCE_DATE_EPOCH (none later), and sorts them.
SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(sed -n 's/^SWARM_SOURCE_DATE_EPOCH:[A-Z]*=//p' "$build/CMakeCache.txt")}"
export SOURCE_DATE_EPOCH
rm -f "$build"/*.deb
deb="$build/${name}_${version}_$architecture.deb"
dpkg-deb --root-owner-group --build "$tree" "$deb" >/dev/null
echo "package: built $deb"
