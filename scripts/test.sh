#!/usr/bin/env bash
# Builds four times and runs each build's tests: the plain and the sanitized desktop builds
# under a virtual display (Xvfb) when none is set, then the web build in headless Chromium,
# then the Windows build under Wine:
#   build-test/       the plain build, every test but the Windows program's (label "windows"):
#                     Release, the configuration that the README's first command
#                     (scripts/run.sh) and the benchmarks build, since the optimiser's flow
#                     analysis finds warnings there that -O2 does not;
#   build-test-asan/  AddressSanitizer and UndefinedBehaviorSanitizer with leak checking,
#                     every test but the soak (label "soak"); any report fails its test;
#   build-fuzz/       the fuzz target with clang and libFuzzer, sanitized the same way, for
#                     a fixed number of inputs (its ctest tests);
#   build-web-test/   the web build (emcmake), its tests with node --test in tests/web;
#   build-windows/    the Windows build (scripts/windows.sh), its tests (label "windows" of
#                     build-test) running its programs under Wine.
# Warnings are errors in all five. Extra arguments go to both ctest runs. Ends with the
# summaries and fails when any pass does.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SWARM_TEST_BUILD_DIR:-$root/build-test}"
asan_build="${SWARM_TEST_ASAN_BUILD_DIR:-$build-asan}"
fuzz_build="${SWARM_TEST_FUZZ_BUILD_DIR:-$root/build-fuzz}"
web_build="${SWARM_TEST_WEB_BUILD_DIR:-$root/build-web-test}"
# The groups of scripts/deps.sh that this command installs; the package check holds both
# builds to them (and to what they pull in).
deps_groups=(test package web windows)
"$root/scripts/deps.sh" "${deps_groups[@]}"

configure_and_build() {
  local dir="$1" type="$2"
  shift 2
  # SWARM_CMAKE_ARGS is meant to split into several arguments.
  # shellcheck disable=SC2086
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DSWARM_WARNINGS_AS_ERRORS=ON \
    -DSWARM_DEPS_GROUPS="${deps_groups[*]}" "$@" ${SWARM_CMAKE_ARGS:-} >/dev/null
  cmake --build "$dir" -j"$(nproc)"
}
configure_and_build "$build" Release
# The benchmarks are for the plain build's speed; instrumented they would measure nothing.
configure_and_build "$asan_build" RelWithDebInfo -DSWARM_SANITIZE=ON -DSWARM_BUILD_BENCH=OFF

source "$root/scripts/xvfb.sh"
ensure_display

# Runs ctest in a build directory with its output kept in ctest.log there; returns its status.
run_tests() {
  local dir="$1"
  shift
  echo "== Tests in $dir"
  local status=0
  (cd "$dir" && ctest --output-on-failure -j"$(nproc)" "$@") 2>&1 | tee "$dir/ctest.log" ||
    status=$?
  return "$status"
}

plain_status=0
run_tests "$build" -LE windows "$@" || plain_status=$?

# Reports from swarm's code end the test (halt_on_error, and -fno-sanitize-recover at build
# time); scripts/lsan.supp holds the few leaks proven to be the GL driver's. The environment
# reaches the programs that tests start, such as the real swarm in the end-to-end tests.
# intercept_tls_get_addr=0: with it, this LeakSanitizer (GCC 12) records a bogus dynamic TLS
# block for the main thread in some drawing tests, and its tracer crashes on it at exit
# ("Tracer caught signal 11") in about half of their runs.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
asan_status=0
run_tests "$asan_build" -LE soak "$@" || asan_status=$?

# The fuzz target, built with clang and libFuzzer (scripts/fuzz_build.sh), for a fixed number
# of inputs with and without the hidden window (fuzz/CMakeLists.txt), under the same options;
# and what that build read, from what this installed.
source "$root/scripts/fuzz_build.sh"
fuzz_status=0
build_fuzz "$fuzz_build" || fuzz_status=$?
if ((fuzz_status == 0)); then
  run_tests "$fuzz_build" || fuzz_status=$?
  echo "== Packages of $fuzz_build"
  "$root/tests/packages/check_packages.sh" "$fuzz_build" "${deps_groups[@]}" || fuzz_status=$?
fi

# The web build and its tests in headless Chromium, which needs no display. npm ci only when
# the lockfile changed since the last install, so that a rerun needs no network.
# Every step checked by hand: set -e does not act inside a function called from a || list.
web_pass() {
  # SWARM_WEB_CMAKE_ARGS is meant to split into several arguments.
  # shellcheck disable=SC2086
  emcmake cmake -S "$root" -B "$web_build" -DCMAKE_BUILD_TYPE=Release -DSWARM_WEB_APP=ON \
    -DSWARM_WARNINGS_AS_ERRORS=ON ${SWARM_WEB_CMAKE_ARGS:-} >/dev/null || return
  cmake --build "$web_build" -j"$(nproc)" || return
  # What the web build read and the browser tests run (tests/programs.txt) must come from
  # what this installed too.
  local packages_status=0
  echo "== Packages of $web_build"
  "$root/tests/packages/check_packages.sh" "$web_build" "${deps_groups[@]}" ||
    packages_status=$?
  "$root/tests/packages/check_packages_test.sh" "$web_build" "${deps_groups[@]}" ||
    packages_status=$?
  cd "$root/tests/web" || return
  if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then
    npm ci --no-audit --no-fund || return
  fi
  echo "== Web tests of $web_build"
  # The page's picture of a saved scene is held against the native program's, which the plain
  # build draws (tests/picture).
  SWARM_WEB_BUILD_DIR="$web_build" SWARM_NATIVE_BUILD_DIR="$build" node --test \
    --test-reporter=spec smoke.test.mjs antialias.test.mjs swarm.test.mjs phone.test.mjs \
    site.test.mjs picture.test.mjs || return
  return "$packages_status"
}
echo "== Web build in $web_build"
mkdir -p "$web_build"
web_status=0
(web_pass) 2>&1 | tee "$web_build/web-test.log" || web_status=$?

# The summaries last, as ctest and node printed them.
for dir in "$build" "$asan_build" "$fuzz_build"; do
  echo
  echo "== Summary of $dir"
  sed -n '/tests passed, /,$p' "$dir/ctest.log" 2>/dev/null ||
    echo "The build or its tests stopped early"
done
# The Windows program, cross-compiled, and its tests under Wine (tests/windows), which take
# their Wine prefixes from build-test and their X servers of their own.
windows_pass() {
  SWARM_WINDOWS_BUILD_DIR="$windows_build" "$root/scripts/windows.sh" || return
  local packages_status=0
  echo "== Packages of $windows_build"
  # What it read, and the programs its tests run (tests/programs.txt), from what this installed;
  # and the loader that wine starts for a 64-bit program, which is on no PATH.
  "$root/tests/packages/check_packages.sh" --also /usr/lib/wine/wine64 "$windows_build" \
    "${deps_groups[@]}" || packages_status=$?
  echo "== Windows tests of $windows_build"
  (cd "$build" && ctest --output-on-failure -j"$(nproc)" -L windows) || return
  return "$packages_status"
}
windows_build="$(grep -s '^SWARM_WINDOWS_BUILD_DIR:' "$build/CMakeCache.txt" | cut -d= -f2-)"
windows_build="${windows_build:-$root/build-windows}"
echo "== Windows build in $windows_build"
mkdir -p "$windows_build"
windows_status=0
(windows_pass) 2>&1 | tee "$windows_build/windows-test.log" || windows_status=$?

echo
echo "== Summary of $web_build"
grep -E '^ℹ (tests|pass|fail|cancelled) ' "$web_build/web-test.log" ||
  echo "The web build or its tests stopped early: see $web_build/web-test.log"
echo
echo "== Summary of $windows_build"
grep -E '^[0-9]+% tests passed, ' "$windows_build/windows-test.log" ||
  echo "The Windows build or its tests stopped early: see $windows_build/windows-test.log"
if ((plain_status != 0 || asan_status != 0 || fuzz_status != 0 || web_status != 0 ||
  windows_status != 0)); then
  exit 1
fi
