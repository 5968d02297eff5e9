#!/usr/bin/env bash
# Builds swarm-bench (Release, in build-bench/) and runs every benchmark under a virtual
# display (Xvfb) when none is set: one line per case as it finishes, then the table of
# medians and ratios. Extra arguments go to swarm-bench: Google Benchmark's flags
# (--benchmark_filter=Draw, --benchmark_repetitions=9) or --sizes=200,1000,2000.
#
# --web first: the web build's figures too. swarm-bench saves the scenes it grew, the web
# build's swarm-web-bench times its Update/N on the same ones in Node.js, and
# bench/web_page.mjs measures the page in headless Chromium (download size, time to the first
# frame, the frame rate at 200 bodies). The web build goes to build-web/ (SWARM_WEB_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SWARM_BENCH_BUILD_DIR:-$root/build-bench}"
web=0
if [[ "${1:-}" == "--web" ]]; then
  web=1
  shift
fi
"$root/scripts/deps.sh" test # Google Benchmark and Xvfb come with the test tools

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSWARM_BUILD_TESTS=OFF \
  -DSWARM_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target swarm-bench -j"$(nproc)"

source "$root/scripts/xvfb.sh"
ensure_display

if ((web == 0)); then
  "$build/bench/swarm-bench" "$@"
  exit
fi

"$root/scripts/deps.sh" web
web_build="${SWARM_WEB_BUILD_DIR:-$root/build-web}"
emcmake cmake -S "$root" -B "$web_build" -DCMAKE_BUILD_TYPE=Release -DSWARM_WEB_APP=ON >/dev/null
cmake --build "$web_build" --target swarm swarm-web-bench -j"$(nproc)"
scenes="$build/scenes.bin"
"$build/bench/swarm-bench" --save-scenes="$scenes" "$@"
echo
node "$web_build/bench/swarm-web-bench.js" "$scenes"
echo
cd "$root/tests/web"
if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then
  npm ci --no-audit --no-fund
fi
SWARM_WEB_BUILD_DIR="$web_build" node "$root/bench/web_page.mjs"
