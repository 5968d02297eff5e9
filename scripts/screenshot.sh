#!/usr/bin/env bash
# Builds swarm if needed, runs it under a private virtual display, puts the pointer inside the
# window, waits for the swarm to ring it and saves the window to docs/screenshot.png.
# SWARM_BUILD_DIR picks the build directory (default build/).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SWARM_BUILD_DIR:-$root/build}"
out="${1:-$root/docs/screenshot.png}"
settle="${SWARM_SCREENSHOT_WAIT:-8}"

"$root/scripts/deps.sh" test
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSWARM_BUILD_TESTS=OFF -DSWARM_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target swarm -j"$(nproc)"

# A display of our own: the pointer is moved, which must not disturb anyone else's.
display=""
for n in $(seq 200 399); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then display=":$n"; break; fi
done
[[ -n "$display" ]] || { echo "screenshot: no free X display number" >&2; exit 1; }
export DISPLAY="$display"

xvfb_pid=""
swarm_pid=""
# The program first, so that it ends on its own terms before its display goes.
cleanup() {
  if [[ -n "$swarm_pid" ]]; then kill "$swarm_pid" 2>/dev/null || true; wait "$swarm_pid" 2>/dev/null || true; fi
  if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

Xvfb "$DISPLAY" -screen 0 1280x720x24 +extension GLX -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "screenshot: Xvfb did not start on $DISPLAY" >&2; exit 1; }

"$build/app/swarm" >/dev/null &
swarm_pid=$!
window=""
for _ in $(seq 1 100); do
  window="$(xdotool search --onlyvisible --pid "$swarm_pid" 2>/dev/null | head -n1 || true)"
  [[ -n "$window" ]] && break
  sleep 0.1
done
[[ -n "$window" ]] || { echo "screenshot: swarm showed no window" >&2; exit 1; }

# Right of the centre, so the ring clears the overlay in the top-left corner.
xdotool mousemove --sync 760 380
sleep "$settle"
mkdir -p "$(dirname "$out")"
import -window "$window" "$out"
echo "saved $out"
