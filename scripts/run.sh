#!/usr/bin/env bash
# Builds swarm in build/ and runs it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DSWARM_BUILD_TESTS=OFF -DSWARM_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build" --target swarm -j"$(nproc)"
exec "$root/build/app/swarm"
