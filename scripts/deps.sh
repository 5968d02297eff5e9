#!/usr/bin/env bash
# Installs the Debian packages that building (and, with "test", testing; with "web", the web
# build) swarm needs, skipping those already present. Uses sudo when not root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libglfw3-dev libglew-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
  libx11-dev # stage handles the display connection's errors itself
  libxrandr-dev # glfw3native.h, which names the X window, includes Xrandr.h
  libbox2d-dev
  console-setup-linux # the bitmap font, embedded at build time
)
if [[ "${1:-}" == "test" ]]; then
  packages+=(
    libgtest-dev libbenchmark-dev
    xvfb xauth x11-utils xdotool imagemagick
  )
fi
# The web build (scripts/web.sh, and the browser tests of scripts/test.sh): Emscripten with
# its clang, lld and binaryen; dpkg-dev for apt-get source (scripts/web-sources.sh);
# Node.js and npm for emcc and the tests; Chromium to run them in; python3 for emcc itself.
if [[ " $* " == *" web "* ]]; then
  packages+=(emscripten clang-14 lld-14 binaryen nodejs dpkg-dev python3 chromium)
  # A Node.js from outside Debian brings its own npm, and Debian's npm conflicts with it.
  command -v npm >/dev/null || packages+=(npm)
fi
# "bench" and "docs": the tools of the README's pictures, the benchmark's chart
# (scripts/bench.sh) and the recording of the running program (scripts/screenshot.sh).
case "${1:-}" in
  bench) packages+=(gnuplot-nox) ;;
  docs) packages+=(ffmpeg gifsicle) ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
