#!/usr/bin/env bash
# check_packages_test.sh BUILD_DIR [GROUP...]: the package check fails, and says why, when the
# list lacks packages that the build in BUILD_DIR used, or when it has nothing to check.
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

finish
