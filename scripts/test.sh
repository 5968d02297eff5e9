#!/usr/bin/env bash
# Builds everything in build-test/ and runs every test, under a virtual display (Xvfb)
# when none is set. Extra arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SWARM_TEST_BUILD_DIR:-$root/build-test}"
"$root/scripts/deps.sh" test

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${SWARM_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)"

source "$root/scripts/xvfb.sh"
ensure_display

cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
