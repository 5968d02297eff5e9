#!/usr/bin/env bash
# check_packages_test.sh BUILD_DIR [GROUP...]: the package check fails, and says why, when the
# list lacks packages that the build in BUILD_DIR used or that bring a program its tests run,
# or when it has nothing to check.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$1"
shift
groups=("$@")
# shellcheck source=tests/packages/cases.sh
source "$here/cases.sh"

# The list as deps.sh gives it, less the named packages.
list_without() {
  local file
  file="$work/list-$(IFS=-; echo "$*")"
  "$root/scripts/deps.sh" --list "${groups[@]}" | grep -vxF -f <(printf '%s\n' "$@") >"$file"
  echo "$file"
}
# shellcheck disable=SC2317 # called through case_begin
check() { "$here/check_packages.sh" "$@"; }

# A web build (emcmake): its headers, libraries and tools are Emscripten's, and nothing else in
# the list depends on emscripten.
if grep -qx 'EMSCRIPTEN:BOOL=1' "$build/CMakeCache.txt"; then
  case_begin "a list without emscripten fails on the web build and names it" \
    check --packages "$(list_without emscripten)" "$build"
  status_is 1
  stderr_has '^  emscripten \(/usr/bin/em\+\+ and [0-9]+ more'
  case_end

  # wasm-opt is binaryen's alone, and emscripten depends on it: without both it is missing.
  case_begin "a list without emscripten and binaryen names both" \
    check --packages "$(list_without emscripten binaryen)" "$build"
  status_is 1
  stderr_has '^  emscripten '
  stderr_has '^  binaryen \(/usr/bin/wasm-opt'
  case_end
  finish
fi

# glfw3native.h includes Xrandr.h; libglfw3-dev only recommends libxrandr-dev.
case_begin "a list without libxrandr-dev fails and names it" \
  check --packages "$(list_without libxrandr-dev)" "$build"
status_is 1
stderr_has '^  libxrandr-dev \(/usr/include/X11/extensions/Xrandr\.h'
case_end

# Nothing else in the list depends on libglew-dev or libbox2d-dev.
case_begin "every missing package is named" \
  check --packages "$(list_without libxrandr-dev libglew-dev libbox2d-dev)" "$build"
status_is 1
stderr_has '^  libxrandr-dev '
stderr_has '^  libglew-dev \(/usr/include/GL/glew\.h'
stderr_has '^  libbox2d-dev \(/usr/'
case_end

# The tests drive the window with xdotool; nothing the build reads comes from it, and nothing
# else in the list depends on it.
case_begin "a list without xdotool fails and names it" \
  check --packages "$(list_without xdotool)" "$build" test
status_is 1
stderr_has '^  xdotool \(/usr/bin/xdotool\)$'
case_end

# A program of a group checked that is not installed is missing whatever the list says; one of
# a group not checked is not looked for.
printf '%s\n' "test swarm-no-such-program # a test" "docs swarm-nor-this-one" >"$work/programs"
case_begin "a program the tests run that is not installed is named" \
  check --programs "$work/programs" --packages "$(list_without)" "$build" test
status_is 1
stderr_has '^  swarm-no-such-program \(group test\)$'
grep -q 'swarm-nor-this-one' "$work/err" && case_fails_because "a group not checked was"
case_end

mkdir -p "$work/unbuilt/CMakeFiles"
case_begin "a build with no dependency files is no pass" check "$work/unbuilt"
status_is 2
stderr_has 'dependency files'
case_end

{ echo swarm-no-such-package; cat "$(list_without)"; } >"$work/unknown"
case_begin "a package apt does not know is no pass" check --packages "$work/unknown" "$build"
status_is 2
stderr_has 'no package swarm-no-such-package'
case_end

# A header installed by hand (under /usr/local, say) is on no fresh machine.
mkdir -p "$work/by-hand/CMakeFiles/x.dir"
touch "$work/by-hand/CMakeCache.txt" "$work/by-hand/CMakeFiles/Makefile.cmake" "$work/stray.h"
echo "x.o: /usr/include/stdio.h $work/stray.h" >"$work/by-hand/CMakeFiles/x.dir/x.cpp.o.d"
echo "x: /usr/lib/x86_64-linux-gnu/libc.so" >"$work/by-hand/CMakeFiles/x.dir/link.d"
case_begin "a file from no package is named" check "$work/by-hand"
status_is 1
stderr_has "^Files from no Debian package:"
stderr_has "^  $work/stray\.h\$"
case_end

# The Debian sources that scripts/web-sources.sh unpacked are the project's inputs; a file
# beside them in the same folder is not.
mkdir -p "$work/web/CMakeFiles/x.dir" "$work/sources/box2d-2.4.1/include"
touch "$work/web/CMakeFiles/Makefile.cmake" "$work/sources/box2d-2.4.1/include/box2d.h" \
  "$work/sources/loose.h"
echo "SWARM_WEB_SOURCES_DIR:PATH=$work/sources" >"$work/web/CMakeCache.txt"
echo "x.o: /usr/include/stdio.h $work/sources/box2d-2.4.1/include/box2d.h" \
  >"$work/web/CMakeFiles/x.dir/x.cpp.o.d"
cp "$work/by-hand/CMakeFiles/x.dir/link.d" "$work/web/CMakeFiles/x.dir/"
case_begin "the fetched Debian sources pass and are named" check "$work/web"
status_is 0
grep -q 'fetched into .*: box2d-2\.4\.1$' "$work/out" || case_fails_because "box2d-2.4.1 not named"
case_end
echo "y.o: $work/sources/loose.h" >"$work/web/CMakeFiles/x.dir/y.cpp.o.d"
case_begin "a file beside the fetched sources is from no package" check "$work/web"
status_is 1
stderr_has "^  $work/sources/loose\.h\$"
case_end
rm "$work/web/CMakeFiles/x.dir/y.cpp.o.d"

# What Emscripten generates in its cache on first use is emscripten's; only there.
if em="$(command -v em++)"; then
  mkdir -p "$work/emcache/sysroot/include"
  touch "$work/emcache/sysroot/include/generated.h" "$work/beside-cache.h"
  echo "CMAKE_CXX_COMPILER:STRING=$em" >>"$work/web/CMakeCache.txt"
  echo "SWARM_WEB_EMSCRIPTEN_CACHE:INTERNAL=$work/emcache" >>"$work/web/CMakeCache.txt"
  echo "z.o: $work/emcache/sysroot/include/generated.h" >"$work/web/CMakeFiles/x.dir/z.cpp.o.d"
  case_begin "a file Emscripten generated in its cache is emscripten's" \
    check --packages "$(list_without emscripten)" "$work/web"
  status_is 1
  stderr_has "^  emscripten \($work/emcache/sysroot/include/generated\.h( and|\))"
  case_end
  echo "z.o: $work/beside-cache.h" >"$work/web/CMakeFiles/x.dir/z.cpp.o.d"
  case_begin "a file outside Emscripten's cache is from no package" check "$work/web"
  status_is 1
  stderr_has "^  $work/beside-cache\.h\$"
  case_end
else
  case_skip "a file Emscripten generated in its cache is emscripten's: no em++"
fi

finish
