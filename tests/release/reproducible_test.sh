#!/usr/bin/env bash
# reproducible_test.sh KIND ARTEFACT: ARTEFACT, made by the test command's own build, is the
# same bytes as the one a second build makes from a copy of the checkout at another path (on
# another file system where there is one), into another build folder, later, in another time
# zone whose date is not today's, with another umask (077), and with no SOURCE_DATE_EPOCH: the
# build finds its own date. KIND:
#   deb       the Debian package (scripts/package.sh);
#   windows   the Windows zip (scripts/windows.sh), from a copy of the fetched sources too;
#   site      the site's zip (the web build, emcmake), likewise.
# Where they differ, tests/release/same_bytes.py names each file inside that does, and how.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=tests/packages/cases.sh
source "$here/../packages/cases.sh"
# shellcheck source=tests/release/copy_checkout.sh
source "$here/copy_checkout.sh"
kind="${1:?usage: reproducible_test.sh deb|windows|site ARTEFACT}"
first="${2:?usage: reproducible_test.sh deb|windows|site ARTEFACT}"
[[ -f "$first" ]] || { echo "no $first: the test command's build makes it" >&2; exit 2; }

# The second build on another file system where there is one (/dev/shm's memory, whose
# folders list their files in another order than the disk's), the first being the disk's.
elsewhere="$work"
if [[ -d /dev/shm && -w /dev/shm ]] && shm="$(mktemp -d /dev/shm/swarm-reproducible-XXXXXX)"; then
  elsewhere="$shm"
  trap 'rm -rf "$work" "$shm"' EXIT
fi
# The checkout as it stands (the first build was made of it), and the fetched sources where
# the build reads them.
copy="$elsewhere/a/longer/path/swarm-copy"
copy_checkout "$copy"
case "$kind" in
windows) sources=windows-sources ;;
site) sources=web-sources ;;
*) sources="" ;;
esac
if [[ -n "$sources" && -d "$root/.cache/$sources" ]]; then
  mkdir -p "$copy/.cache"
  cp -R "$root/.cache/$sources" "$copy/.cache/"
fi

# Of two zones 26 hours apart, the one whose date is not the local one now.
zone=Etc/GMT+12
[[ "$(TZ=$zone date +%F)" == "$(date +%F)" ]] && zone=Etc/GMT-14
build="$elsewhere/out-of-tree-$kind"
# In a shell of its own: the umask and the zone are the second build's only.
second_build() (
  umask 077
  export TZ="$zone"
  unset SOURCE_DATE_EPOCH
  cd "$work" || return
  case "$kind" in
  deb) SWARM_DEB_BUILD_DIR="$build" "$copy/scripts/package.sh" ;;
  windows) SWARM_WINDOWS_BUILD_DIR="$build" "$copy/scripts/windows.sh" ;;
  site)
    emcmake cmake -S "$copy" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSWARM_WEB_APP=ON \
      -DSWARM_WARNINGS_AS_ERRORS=ON >/dev/null &&
      cmake --build "$build" --target swarm-site-zip -j"$(nproc)"
    ;;
  *)
    echo "reproducible_test.sh: no kind \"$kind\"" >&2
    return 2
    ;;
  esac
)
case_begin "a second build of the $kind from a copy elsewhere ($copy, $zone, umask 077)" second_build
status_is 0
case_end
((failures == 0)) || finish

second="$(find "$build" -maxdepth 1 -name "$(basename "$first")")"
case_begin "it is the same bytes as $(basename "$first"), file for file" \
  /usr/bin/python3 "$here/same_bytes.py" "$first" "${second:-$build/$(basename "$first")}"
status_is 0
[[ -s "$work/out" ]] && case_fails_because "$(head -3 "$work/out" | tr '\n' ';')"
case_end
finish
