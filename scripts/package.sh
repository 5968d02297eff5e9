#!/usr/bin/env bash
# Builds the Debian package of the desktop program: installs what is missing (scripts/deps.sh
# package), builds the program in build-deb/ with Debian's build flags (dpkg-buildflags, all its
# hardening) and packs it with CPack's DEB generator (cmake/Package.cmake) into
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
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=("$build"/*.deb)
echo "package: built ${deb[0]}"
