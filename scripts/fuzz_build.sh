# Sourced: build_fuzz DIR configures and builds the fuzz target there with Debian's clang 14
# (libFuzzer comes with its runtime, libclang-rt-14-dev), every target sanitized and
# instrumented for coverage, warnings as errors. Extra arguments go to cmake.
build_fuzz() {
  local dir="$1"
  shift
  CXX=clang++-14 cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSWARM_FUZZ=ON -DSWARM_SANITIZE=ON -DSWARM_BUILD_TESTS=OFF -DSWARM_BUILD_BENCH=OFF \
    -DSWARM_WARNINGS_AS_ERRORS=ON "$@" >/dev/null
  cmake --build "$dir" -j"$(nproc)"
}
