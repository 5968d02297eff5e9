#!/usr/bin/env bash
# Installs the Debian packages that building (and, with "test", testing) swarm needs,
# skipping those already present. Uses sudo when not root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libglfw3-dev libglew-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
  libx11-dev # stage handles the display connection's errors itself
  libxrandr-dev # GLFW's native X11 header, which that uses, includes Xrandr's
  libbox2d-dev
  console-setup-linux # the bitmap font, embedded at build time
)
if [[ "${1:-}" == "test" ]]; then
  packages+=(
    libgtest-dev libbenchmark-dev
    xvfb xauth x11-utils xdotool imagemagick
  )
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
