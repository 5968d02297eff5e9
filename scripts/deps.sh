#!/usr/bin/env bash
# The Debian packages that swarm's scripts need, in named groups:
#   deps.sh [GROUP...]          installs those of "build" and of the groups named that are
#                               missing, through sudo when not root (run.sh names none,
#                               test.sh names "test", "package", "web" and "windows",
#                               windows.sh "windows", package.sh "package", release.sh
#                               "release" and "web");
#   deps.sh --list [GROUP...]   prints the same packages, one a line, and installs nothing.
# Where they cannot be installed (no apt-get, no network, not root and no sudo) it names the
# missing ones in one line on standard error and exits 1.
set -euo pipefail

# One array per group, group_NAME. An entry is a Debian package, optionally followed by
# ":"-separated files (globs) or commands that it brings: where there is no dpkg (another
# distribution) the package counts as present when one of them is found, or a command named
# like the package when the entry names none.
# shellcheck disable=SC2034 # read through a name reference
group_build=(
  build-essential:g++ cmake
  pkg-config
  libglfw3-dev:/usr/include/GLFW/glfw3.h
  # glfw3native.h includes Xrandr.h, which libglfw3-dev only recommends
  libxrandr-dev:/usr/include/X11/extensions/Xrandr.h
  libglew-dev:/usr/include/GL/glew.h
  libgl1-mesa-dev:/usr/include/GL/gl.h
  libglu1-mesa-dev:/usr/include/GL/glu.h
  libgl1-mesa-dri:/usr/lib/*/dri/swrast_dri.so:/usr/lib64/dri/swrast_dri.so
  libx11-dev:/usr/include/X11/Xlib.h # stage handles the display connection's errors itself
  libbox2d-dev:/usr/include/box2d/box2d.h
  console-setup-linux:/usr/share/consolefonts/Lat15-Fixed14.psf.gz # the bitmap font
  # the icon's PNGs and .ico files, rendered from icon/ in every build (cmake/Icon.cmake)
  librsvg2-bin:rsvg-convert icoutils:icotool
)
# shellcheck disable=SC2034
group_test=(
  libgtest-dev:/usr/include/gtest/gtest.h
  # GoogleTest's CMake configuration reads GoogleMock's where it is installed
  libgmock-dev:/usr/include/gmock/gmock.h
  libbenchmark-dev:/usr/include/benchmark/benchmark.h
  xvfb:Xvfb xauth x11-utils:xdpyinfo xdotool imagemagick:import
  # stage's null backend, on which the tests without a window system run: EGL's headers and
  # Mesa's EGL, whose surfaceless platform makes a context with no display (llvmpipe draws)
  libegl-dev:/usr/include/EGL/egl.h libegl-mesa0:/usr/lib/*/libEGL_mesa.so.0
  # the Debian package's reviewers, and apt to install it and to ask the archive (tests/deb)
  lintian desktop-file-utils:desktop-file-validate appstream:appstreamcli man-db:man
  apt:apt-cache
  # the fuzz target (scripts/fuzz_build.sh): clang, and libFuzzer in its runtime
  clang-14:clang++-14
  libclang-rt-14-dev:/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a
)
# The web build (scripts/web.sh, and the browser tests of scripts/test.sh): Emscripten with
# its clang, lld and binaryen; dpkg-dev for apt-get source (scripts/web-sources.sh); Node.js
# and npm for emcc and the tests; Chromium to run them in; python3 for emcc itself and the
# site's zip (cmake/zip_folder.py).
# shellcheck disable=SC2034
group_web=(
  emscripten:em++ clang-14:clang++-14 lld-14:wasm-ld-14 binaryen:wasm-opt
  nodejs:node dpkg-dev:dpkg-source python3 chromium
)
# The Windows build (scripts/windows.sh, and the Windows pass of scripts/test.sh): MinGW-w64's
# cross compilers (their posix variants) and binutils, dpkg-dev for apt-get source, python3 for
# the zip (cmake/zip_folder.py); Wine to run the program and its tests. Wine's recommends
# would upgrade Mesa, and every group is installed without recommends.
# shellcheck disable=SC2034
group_windows=(
  g++-mingw-w64-x86-64:x86_64-w64-mingw32-g++-posix
  binutils-mingw-w64-x86-64:x86_64-w64-mingw32-objdump
  dpkg-dev:dpkg-source python3 wine wine64:/usr/lib/wine/wine64
  libxml2-utils:xmllint # the program's manifest read as XML (tests/windows)
)
# The Debian package (scripts/package.sh): dpkg-dev for dpkg-buildflags and dpkg-shlibdeps,
# which finds the package's Depends.
# shellcheck disable=SC2034
group_package=(dpkg-dev:dpkg-shlibdeps)
# A Node.js from outside Debian brings its own npm, and Debian's npm conflicts with it.
command -v npm >/dev/null 2>&1 || group_web+=(npm)
# The tools of the README's pictures: the benchmark's chart (scripts/bench.sh) and the
# recording of the running program (scripts/screenshot.sh).
# shellcheck disable=SC2034
group_bench=(gnuplot-nox:gnuplot)
# shellcheck disable=SC2034
group_docs=(ffmpeg gifsicle)
# A release (scripts/release.sh), which builds with the package, windows and web groups: git,
# which tells a clean checkout.
# shellcheck disable=SC2034
group_release=(git)

list=false
if [[ "${1:-}" == "--list" ]]; then
  list=true
  shift
fi
entries=()
declare -A seen=()
for group in build "$@"; do
  if ! declare -p "group_$group" >/dev/null 2>&1; then
    known=("${!group_@}")
    echo "deps.sh: no package group \"$group\" (groups: ${known[*]#group_})" >&2
    exit 2
  fi
  declare -n members="group_$group"
  for entry in "${members[@]}"; do
    if [[ -z "${seen[${entry%%:*}]:-}" ]]; then
      seen[${entry%%:*}]=1
      entries+=("$entry")
    fi
  done
  unset -n members
done

if $list; then
  printf '%s\n' "${entries[@]%%:*}"
  exit 0
fi

# What dpkg knows to be installed, or nothing when there is no dpkg.
declare -A installed=()
have_dpkg=false
if command -v dpkg-query >/dev/null 2>&1; then
  have_dpkg=true
  while read -r package status; do
    if [[ "$status" == "install ok installed" ]]; then installed[$package]=1; fi
  done < <(dpkg-query -W -f='${Package} ${Status}\n' "${entries[@]%%:*}" 2>/dev/null || true)
fi

# Whether one of an entry's files or commands is there.
found() {
  local probes probe
  IFS=: read -ra probes <<<"$1"
  if ((${#probes[@]} == 1)); then probes+=("${probes[0]}"); fi
  for probe in "${probes[@]:1}"; do
    if [[ "$probe" == /* ]]; then
      compgen -G "$probe" >/dev/null && return 0
    else
      command -v "$probe" >/dev/null 2>&1 && return 0
    fi
  done
  return 1
}

missing=()
for entry in "${entries[@]}"; do
  package="${entry%%:*}"
  if $have_dpkg; then
    [[ -n "${installed[$package]:-}" ]] && continue
  else
    found "$entry" && continue
  fi
  missing+=("$package")
done
((${#missing[@]})) || exit 0

# The one line a user reads when this machine cannot install them itself.
cannot() {
  echo "swarm needs these Debian packages, which are missing: ${missing[*]} ($1); install them (or their equivalents) and run this again" >&2
  exit 1
}

command -v apt-get >/dev/null 2>&1 || cannot "apt-get is not available"
sudo=()
if ((EUID != 0)); then
  command -v sudo >/dev/null 2>&1 || cannot "not root, and sudo is not available"
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
# A failed update (a source out of reach) still leaves the lists apt already has.
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq || true
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "${missing[@]}" || cannot "apt-get could not install them"
