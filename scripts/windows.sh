#!/usr/bin/env bash
# Builds the Windows program on Debian: installs what is missing (scripts/deps.sh windows),
# fetches Debian's sources of GLFW, GLEW and Box2D (scripts/web-sources.sh), builds them
# static with MinGW-w64 (cmake/mingw-w64.cmake) and then
#   build-windows/app/swarm.exe          the program, Release, needing no DLL beyond Windows';
#   build-windows/swarm-VERSION-windows.zip   the program, how to run it, its licence and
#                                             those of what is linked in (VERSION the
#                                             project's, 1.0.0).
# The same commit gives the same zip, byte for byte, wherever and whenever it is built
# (docs/release.md). SWARM_WINDOWS_BUILD_DIR picks another build folder, SWARM_WINDOWS_SOURCES_DIR
# where Debian's sources of the libraries are kept. Extra arguments go to the program's cmake
# configure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SWARM_WINDOWS_BUILD_DIR:-$root/build-windows}"
sources="${SWARM_WINDOWS_SOURCES_DIR:-$root/.cache/windows-sources}"
toolchain="$root/cmake/mingw-w64.cmake"
prefix="$build/deps/prefix"
jobs="$(nproc)"

"$root/scripts/deps.sh" windows
"$root/scripts/web-sources.sh" "$sources" glfw3 glew box2d
source_of() { find "$sources" -maxdepth 1 -type d -name "$1-[0-9]*" | sort | tail -n1; }

# Each library once per build folder, into one prefix: a library whose archive is there is
# not built again.
dependency() {
  local name="$1" archive="$2" dir="$3"
  shift 3
  [[ -f "$prefix/lib/$archive" ]] && return 0
  echo "windows: building $name"
  cmake -S "$dir" -B "$build/deps/$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DSWARM_WINDOWS_PREFIX="$prefix" -DSWARM_WINDOWS_SOURCES_DIR="$sources" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$build/deps/$name.log" 2>&1 &&
    cmake --build "$build/deps/$name" -j"$jobs" >>"$build/deps/$name.log" 2>&1 &&
    cmake --install "$build/deps/$name" >>"$build/deps/$name.log" 2>&1 || {
    cat "$build/deps/$name.log" >&2
    echo "windows: could not build $name (log above)" >&2
    exit 1
  }
}
mkdir -p "$build/deps"
dependency glfw libglfw3.a "$(source_of glfw3)" -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF \
  -DGLFW_BUILD_DOCS=OFF
dependency glew libglew32.a "$(source_of glew)/build/cmake" -DBUILD_UTILS=OFF
dependency box2d libbox2d.a "$(source_of box2d)" -DBOX2D_BUILD_UNIT_TESTS=OFF \
  -DBOX2D_BUILD_TESTBED=OFF

# The program and, for the tests under Wine, swarm_watched.exe (tests/windows).
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DSWARM_WINDOWS_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DGLEW_USE_STATIC_LIBS=ON -DSWARM_WARNINGS_AS_ERRORS=ON \
  -DSWARM_WINDOWS_SOURCES_DIR="$sources" "$@" >/dev/null
cmake --build "$build" -j"$jobs"

# The archive for a Windows machine: what it is, and the licences of everything linked in.
package="$build/package/swarm"
rm -rf "$build/package"
mkdir -p "$package/licences"
# Without its symbols: half the size (the build's own copy keeps them, for profilers). Its
# header's time kept (-p), which the link left out: strip would write the time of day there.
x86_64-w64-mingw32-strip -p -o "$package/swarm.exe" "$build/app/swarm.exe"
cp "$root/docs/windows/README.txt" "$package/README.txt"
cp "$root/LICENSE" "$package/licences/swarm.txt"
cp "$(source_of glfw3)/LICENSE.md" "$package/licences/GLFW.txt"
cp "$(source_of glew)/LICENSE.txt" "$package/licences/GLEW.txt"
cp "$(source_of box2d)/LICENSE" "$package/licences/Box2D.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$package/licences/MinGW-w64-runtime.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$package/licences/GCC-runtime-libstdc++.txt"
# Text files for Notepad: CRLF line ends, the last line's too (Box2D's licence has none).
for f in "$package/README.txt" "$package"/licences/*.txt; do sed -i -e 's/\r*$/\r/' -e '$a\' "$f"; done
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version="$(cached CMAKE_PROJECT_VERSION)"
zip="$build/swarm-$version-windows.zip"
rm -f "$build"/swarm-*windows.zip
/usr/bin/python3 "$root/cmake/zip_folder.py" "$package" "$zip" swarm "$(cached SWARM_SOURCE_DATE_EPOCH)"
echo "windows: built $build/app/swarm.exe and $zip"
