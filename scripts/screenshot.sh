#!/usr/bin/env bash
# Builds swarm if needed and runs it twice under a private virtual display, driven by xdotool:
#  - the still (docs/screenshot.png): the pointer inside the window, the swarm left to ring it,
#    the window saved once;
#  - the animation (docs/swarm.gif), the window grabbed with the pointer 20 times a second from
#    its first frame: the pile bursting from the centre, the swarm streaming after the pointer and ringing it,
#    the ring widening while a button is held and closing once it is let go, then bodies added
#    with c and b joining the ring.
# Usage: screenshot.sh [STILL.png [ANIMATION.gif]]. SWARM_BUILD_DIR picks the build directory
# (default build/).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SWARM_BUILD_DIR:-$root/build}"
still="${1:-$root/docs/screenshot.png}"
animation="${2:-$root/docs/swarm.gif}"
settle="${SWARM_SCREENSHOT_WAIT:-8}"
fps=20

"$root/scripts/deps.sh" test
"$root/scripts/deps.sh" docs # ffmpeg and gifsicle, which grab the frames and write the GIF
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

work="$(mktemp -d)"
xvfb_pid=""
swarm_pid=""
grab_pid=""
stop_swarm() {
  if [[ -n "$swarm_pid" ]]; then kill "$swarm_pid" 2>/dev/null || true; wait "$swarm_pid" 2>/dev/null || true; fi
  swarm_pid=""
}
# The grabber and the program first, so that they end on their own terms before their display goes.
cleanup() {
  if [[ -n "$grab_pid" ]]; then kill "$grab_pid" 2>/dev/null || true; wait "$grab_pid" 2>/dev/null || true; fi
  stop_swarm
  if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$DISPLAY" -screen 0 1280x720x24 +extension GLX -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "screenshot: Xvfb did not start on $DISPLAY" >&2; exit 1; }

# Starts swarm with the pointer at ($1, $2) and sets window to its window once it shows.
window=""
start_swarm() {
  xdotool mousemove --sync "$1" "$2"
  "$build/app/swarm" >/dev/null &
  swarm_pid=$!
  window=""
  for _ in $(seq 1 100); do
    window="$(xdotool search --onlyvisible --pid "$swarm_pid" 2>/dev/null | head -n1 || true)"
    [[ -n "$window" ]] && return 0
    sleep 0.1
  done
  echo "screenshot: swarm showed no window" >&2
  exit 1
}

# The pointer from ($1, $2) to ($3, $4) in $5 steps of a frame each, as a hand moves it.
glide() {
  local i
  for i in $(seq 1 "$5"); do
    xdotool mousemove $(($1 + ($3 - $1) * i / $5)) $(($2 + ($4 - $2) * i / $5))
    sleep 0.05
  done
}

# The still. Right of the centre, so the ring clears the overlay in the top-left corner.
start_swarm 760 380
sleep "$settle"
mkdir -p "$(dirname "$still")"
import -window "$window" "$still"
stop_swarm
echo "screenshot: saved $still"

# The animation. The screen is grabbed from before the program starts, so that its first
# frame, the pile at the centre, is caught; the frames before it are cut off afterwards. Every
# frame is a grab with the pointer drawn in, kept losslessly with its own time until the GIF is
# made.
ffmpeg -nostdin -loglevel error -f x11grab -framerate "$fps" -draw_mouse 1 -video_size 1280x720 \
  -i "$DISPLAY+0,0" -t 60 -c:v ffv1 -flush_packets 1 "$work/swarm.mkv" &
grab_pid=$!
for _ in $(seq 1 100); do [[ -s "$work/swarm.mkv" ]] && break; sleep 0.05; done
[[ -s "$work/swarm.mkv" ]] || { echo "screenshot: ffmpeg grabbed nothing" >&2; exit 1; }
start_swarm 640 360
eval "$(xdotool getwindowgeometry --shell "$window")" # X, Y, WIDTH, HEIGHT
sleep 1.2 # the pile bursts and the bodies ring the centre
glide 640 360 800 380 12
sleep 1.6 # they stream after the pointer and ring it
xdotool mousedown 1
sleep 2 # held: the ring widens
xdotool mouseup 1
sleep 0.9 # let go: it closes again
for key in c b c b c b c b; do
  xdotool key "$key"
  sleep 0.15
done
sleep 0.8 # the new bodies join the ring
kill -TERM "$grab_pid" # ffmpeg ends the file properly on SIGTERM
wait "$grab_pid" || true
grab_pid=""
stop_swarm

# The first frame the sketch drew: the first whose corner has its background colour.
background="$(sed -n 's/.*backgroundColor = 0x\([0-9A-Fa-f]\{6\}\);.*/\1/p' "$root/app/SwarmSettings.h")"
corner="$(ffmpeg -nostdin -loglevel error -i "$work/swarm.mkv" -vf "crop=1:1:$((X + 4)):$((Y + 4))" \
  -f rawvideo -pix_fmt rgb24 - | od -An -v -tx1 -w3 | tr -d ' ' | grep -n -m1 -i "^$background$" || true)"
[[ -n "$corner" ]] || { echo "screenshot: no frame shows the sketch" >&2; exit 1; }
first=$((${corner%%:*} - 1))

# One palette for the whole animation (the toy draws in a handful of flat colours), no
# dithering; gifsicle then stores each frame as what changed, about a third smaller.
mkdir -p "$(dirname "$animation")"
ffmpeg -nostdin -loglevel error -y -i "$work/swarm.mkv" -vf "trim=start_frame=$first,setpts=PTS-STARTPTS,\
crop=$WIDTH:$HEIGHT:$X:$Y,split[a][b];[a]palettegen=max_colors=32:stats_mode=full[p];\
[b][p]paletteuse=dither=none:diff_mode=rectangle" -loop 0 "$work/swarm.gif"
gifsicle -O3 "$work/swarm.gif" -o "$animation"
frames="$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
  -of csv=p=0 "$animation")"
echo "screenshot: saved $animation ($frames frames at $fps a second, $(($(stat -c %s "$animation") / 1024)) KiB)"
