#!/usr/bin/env bash
# Builds the fuzz target (clang with libFuzzer, sanitized, in build-fuzz/) and runs it for
# longer than the test command does, with no display:
#   fuzz.sh [SECONDS] [null|none] [LIBFUZZER FLAG...]
# SECONDS (default 600) of inputs, in the null backend's window (default: the sketch, the
# backend events and the same queued as a window system's) or without a window (the backend
# events alone), from the corpus in fuzz/corpus and the one the build keeps
# (build-fuzz/fuzz/found-MODE), on half the cores. What reaches further is worth merging into
# fuzz/corpus (swarm_fuzz -merge=1 fuzz/corpus build-fuzz/fuzz/found-MODE).
# An input that breaks a rule is saved as build-fuzz/fuzz/crash-*; run the target on that
# file alone (same SWARM_FUZZ_WINDOW) to see it again.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SWARM_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-600}"
mode="${2:-null}"
shift $(($# < 2 ? $# : 2))
"$root/scripts/deps.sh" test
source "$root/scripts/fuzz_build.sh"
build_fuzz "$build"
found="$build/fuzz/found-$mode"
mkdir -p "$found"
jobs=$((($(nproc) + 1) / 2))
cd "$build/fuzz"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
env -u DISPLAY SWARM_FUZZ_WINDOW="$mode" ./swarm_fuzz -max_total_time="$seconds" -max_len=512 -timeout=60 \
  -rss_limit_mb=6144 -close_fd_mask=1 -print_final_stats=1 -jobs="$jobs" -workers="$jobs" \
  -artifact_prefix="$build/fuzz/" "$@" "$found" "$root/fuzz/corpus"
