#!/usr/bin/env bash
# Builds swarm-bench (Release, in build-bench/) and runs every benchmark under a virtual
# display (Xvfb) when none is set: one line per case as it finishes, then the table of
# medians and ratios. Extra arguments go to swarm-bench: Google Benchmark's flags
# (--benchmark_filter=Draw, --benchmark_repetitions=9) or --sizes=200,1000,2000.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SWARM_BENCH_BUILD_DIR:-$root/build-bench}"
"$root/scripts/deps.sh" test # Google Benchmark and Xvfb come with the test tools

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSWARM_BUILD_TESTS=OFF \
  -DSWARM_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target swarm-bench -j"$(nproc)"

source "$root/scripts/xvfb.sh"
ensure_display

"$build/bench/swarm-bench" "$@"
