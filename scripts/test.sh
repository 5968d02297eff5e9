#!/usr/bin/env bash
# Builds five times and runs each build's tests: the plain and the sanitized desktop builds,
# first the tests on stage's null backend (label "null"), which need no display, before any X
# server runs, then the rest under a virtual display (Xvfb) when none is set; then the fuzz
# target, which needs none either; then the web build in headless Chromium, then the Windows
# build under Wine:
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
#                     build-test) running its programs under Wine;
# and last the release made of the three builds' artefacts, each also built again from a copy
# of the checkout elsewhere to the same bytes (label "release" of build-test, tests/release).
# Warnings are errors in all five. Extra arguments go to the ctest runs of the two desktop
# builds. Ends with the summaries and fails when any pass does.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SWARM_TEST_BUILD_DIR:-$root/build-test}"
asan_build="${SWARM_TEST_ASAN_BUILD_DIR:-$build-asan}"
fuzz_build="${SWARM_TEST_FUZZ_BUILD_DIR:-$root/build-fuzz}"
web_build="${SWARM_TEST_WEB_BUILD_DIR:-$root/build-web-test}"
# The groups of scripts/deps.sh that this command installs; the package check holds both
# builds to them (and to what they pull in).
deps_groups=(test package web windows release)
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
configure_and_build "$build" Release -DSWARM_WEB_BUILD_DIR="$web_build"
# The benchmarks are for the plain build's speed; instrumented they would measure nothing.
configure_and_build "$asan_build" RelWithDebInfo -DSWARM_SANITIZE=ON -DSWARM_BUILD_BENCH=OFF

# Runs ctest in a build directory with its output kept in LOG there; returns its status.
run_tests() {
  local dir="$1" log="$2"
  shift 2
  echo "== Tests in $dir${*:+ ($*)}"
  local status=0
  (cd "$dir" && ctest --output-on-failure -j"$(nproc)" "$@") 2>&1 | tee "$dir/$log" || status=$?
  return "$status"
}

# Reports from swarm's code end the test (halt_on_error, and -fno-sanitize-recover at build
# time); scripts/lsan.supp holds the few leaks proven to be the GL driver's. The environment
# reaches the programs that tests start, such as the real swarm in the end-to-end tests.
# intercept_tls_get_addr=0: with it, this LeakSanitizer (GCC 12) records a bogus dynamic TLS
# block for the main thread in some drawing tests, and its tracer crashes on it at exit
# ("Tracer caught signal 11") in about half of their runs. The plain build's programs are not
# instrumented and ignore these.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

# The null backend's tests, with no X server running anywhere yet (they run with DISPLAY
# unset besides: tests/CMakeLists.txt).
plain_status=0
asan_status=0
run_tests "$build" ctest-null.log -L null "$@" || plain_status=$?
run_tests "$asan_build" ctest-null.log -L null "$@" || asan_status=$?

source "$root/scripts/xvfb.sh"
ensure_display

run_tests "$build" ctest.log -LE 'windows|release|null' "$@" || plain_status=$?
run_tests "$asan_build" ctest.log -LE 'soak|null' "$@" || asan_status=$?

# The fuzz target, built with clang and libFuzzer (scripts/fuzz_build.sh), for a fixed number
# of inputs with and without the null backend's window (fuzz/CMakeLists.txt), under the same
# options; and what that build read, from what this installed.
source "$root/scripts/fuzz_build.sh"
fuzz_status=0
build_fuzz "$fuzz_build" || fuzz_status=$?
if ((fuzz_status == 0)); then
  run_tests "$fuzz_build" ctest.log || fuzz_status=$?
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
  cd "$root/browser" || return
  if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then
    npm ci --no-audit --no-fund || return
  fi
  cd "$root/tests/web" || return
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
for log in "$build"/ctest-null.log "$build"/ctest.log "$asan_build"/ctest-null.log \
  "$asan_build"/ctest.log "$fuzz_build"/ctest.log; do
  echo
  echo "== Summary of $log"
  sed -n '/tests passed, /,$p' "$log" 2>/dev/null | grep . ||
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

echo "== Release tests in $build"
release_status=0
(cd "$build" && ctest --output-on-failure -L release) 2>&1 | tee "$build/release-test.log" ||
  release_status=$?

echo
echo "== Summary of $web_build"
grep -E '^ℹ (tests|pass|fail|cancelled) ' "$web_build/web-test.log" ||
  echo "The web build or its tests stopped early: see $web_build/web-test.log"
echo
echo "== Summary of $windows_build"
grep -E '^[0-9]+% tests passed, ' "$windows_build/windows-test.log" ||
  echo "The Windows build or its tests stopped early: see $windows_build/windows-test.log"
echo
echo "== Summary of the release tests"
grep -E '^[0-9]+% tests passed, ' "$build/release-test.log" ||
  echo "The release tests stopped early: see $build/release-test.log"
if ((plain_status != 0 || asan_status != 0 || fuzz_status != 0 || web_status != 0 ||
  windows_status != 0 || release_status != 0)); then
  exit 1
fi
