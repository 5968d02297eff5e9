#!/usr/bin/env bash
# Builds swarm-bench (Release, in build-bench/) and runs every benchmark under a virtual
# display (Xvfb) when none is set: one line per case as it finishes, then the table of
# medians and ratios, then the same medians as a chart, build-bench/frame.svg (its numbers
# in build-bench/frame.dat). Extra arguments go to swarm-bench: Google Benchmark's flags
# (--benchmark_filter=Draw, --benchmark_repetitions=9) or --sizes=200,1000,2000.
#
# --web first: the web build's figures too. swarm-bench saves the scenes it grew, the web
# build's swarm-web-bench times its Update/N on the same ones in Node.js, and
# bench/web_page.mjs measures the site's page in headless Chromium (download size, then at two
# phone and three desktop viewports the framebuffer and its samples, time to the first frame,
# frame rate and draw time at 200 and 1,000 bodies, and the largest N the desktop holds at
# 60 fps, beside the native program's measured just before it by swarm-bench). The web build
# goes to build-web/ (SWARM_WEB_BUILD_DIR).
#
# --windows instead: swarm-platform-bench's Update/N and Draw/N of the native build and of the
# Windows build (scripts/windows.sh, build-windows/) under Wine, on the same scenes (the native
# one grows and saves them), in one run; then the ratios. Its Wine prefix is build-bench/wine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SWARM_BENCH_BUILD_DIR:-$root/build-bench}"
web=0
if [[ "${1:-}" == "--web" ]]; then
  web=1
  shift
elif [[ "${1:-}" == "--windows" ]]; then
  "$root/scripts/deps.sh" test windows
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSWARM_BUILD_TESTS=OFF \
    -DSWARM_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" --target swarm-platform-bench -j"$(nproc)"
  windows_build="${SWARM_WINDOWS_BUILD_DIR:-$root/build-windows}"
  SWARM_WINDOWS_BUILD_DIR="$windows_build" "$root/scripts/windows.sh"
  source "$root/scripts/xvfb.sh"
  ensure_display
  export WINEPREFIX="$build/wine" WINEDEBUG=-all
  # Wine's helpers outlive the command that starts them: no stdio of ours for them. The prefix
  # is made on first use (some 15 s); its server then stays up until the end.
  wine wineboot </dev/null >/dev/null 2>&1
  wineserver -p </dev/null >/dev/null 2>&1 || true # already persistent
  scenes="$build/scenes.bin"
  echo "== Linux (native)"
  "$build/bench/swarm-platform-bench" --save-scenes="$scenes" | tee "$build/platform-linux.txt"
  echo "== Windows (under Wine $(wine --version))"
  wine "$windows_build/bench/swarm-platform-bench.exe" --scenes="$(winepath -w "$scenes")" |
    tr -d '\r' | tee "$build/platform-windows.txt"
  wineserver -k
  echo
  echo "Windows under Wine against Linux, medians in ms per frame:"
  awk 'NR == FNR { if ($1 ~ /^[0-9]+$/) { u[$1] = $2; d[$1] = $3 } next }
       FNR == 1 { printf "%-6s %9s %9s %7s %9s %9s %7s\n", "N", "Update", "(Linux)", "ratio",
                  "Draw", "(Linux)", "ratio" }
       $1 ~ /^[0-9]+$/ && ($1 in u) {
         printf "%-6s %9.3f %9.3f %6.2fx %9.3f %9.3f %6.2fx\n", $1, $2, u[$1], $2 / u[$1],
                $3, d[$1], $3 / d[$1] }' "$build/platform-linux.txt" "$build/platform-windows.txt"
  exit 0
fi
"$root/scripts/deps.sh" test # Google Benchmark and Xvfb come with the test tools
"$root/scripts/deps.sh" bench # gnuplot, for the chart

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSWARM_BUILD_TESTS=OFF \
  -DSWARM_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target swarm-bench -j"$(nproc)"

source "$root/scripts/xvfb.sh"
ensure_display

data="$build/frame.dat"
chart="$build/frame.svg"
rm -f "$data"
scenes_args=()
if ((web)); then
  scenes="$build/scenes.bin"
  scenes_args=(--save-scenes="$scenes")
fi
# How busy the machine was, for the chart: the times are only as quiet as the machine.
load_before="$(cut -d' ' -f1 /proc/loadavg)"
"$build/bench/swarm-bench" --data="$data" "${scenes_args[@]}" "$@"
load_after="$(cut -d' ' -f1 /proc/loadavg)"
# Without a table (--help, or a filter that ran no frame case) there is nothing to chart.
if awk '!/^#/ && ($2 != "-" || $3 != "-" || $4 != "-" || $5 != "-") { found = 1 }
        END { exit !found }' "$data" 2>/dev/null; then
  cpu="$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1)"
  machine="${cpu:-unknown cpu}, $(nproc) cores, load average $load_before at the start and"
  machine+=" $load_after at the end, $(date +%Y-%m-%d)"
  gnuplot -e "data='$data'; out='$chart'; machine='${machine//\'/\'\'}'" \
    -e "$(sed -n 's/^# plot: //p' "$data")" "$root/bench/frame.gp"
  echo
  echo "bench: wrote $chart (the medians in $data)"
fi
if ((web == 0)); then
  exit 0
fi

"$root/scripts/deps.sh" web
web_build="${SWARM_WEB_BUILD_DIR:-$root/build-web}"
emcmake cmake -S "$root" -B "$web_build" -DCMAKE_BUILD_TYPE=Release -DSWARM_WEB_APP=ON >/dev/null
cmake --build "$web_build" --target swarm-site swarm-web-bench -j"$(nproc)"
echo
node "$web_build/bench/swarm-web-bench.js" "$scenes"
echo
cd "$root/browser"
if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then
  npm ci --no-audit --no-fund
fi
SWARM_WEB_BUILD_DIR="$web_build" node "$root/bench/web_page.mjs" --native="$build/bench/swarm-bench"
