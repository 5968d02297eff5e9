#!/usr/bin/env bash
# Makes a release from a clean checkout (docs/release.md): installs what is missing, builds the
# three artefacts and puts them, with their checksums, in dist/:
#   swarm-toy_VERSION_amd64.deb     the Debian package (scripts/package.sh)
#   swarm-VERSION-windows.zip       the Windows program (scripts/windows.sh)
#   swarm-VERSION-site.zip          the site's folder, for any static host (the web build)
#   SHA256SUMS                      sha256sum's lines for the three
# VERSION is the project's (CMakeLists.txt). The same commit gives the same bytes wherever and
# whenever it is built. A tree with changes that are not committed is refused, in one line
# and with status 1, unless --allow-dirty is given: the release would not be the commit's.
# SWARM_DIST_DIR picks another folder than dist/; SWARM_DEB_BUILD_DIR, SWARM_WINDOWS_BUILD_DIR
# and SWARM_WEB_BUILD_DIR the build folders (build-release/deb, windows and web).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
allow_dirty=false
for argument in "$@"; do
  case "$argument" in
    --allow-dirty) allow_dirty=true ;;
    *)
      echo "usage: release.sh [--allow-dirty]" >&2
      exit 2
      ;;
  esac
done

"$root/scripts/deps.sh" release
if ! $allow_dirty; then
  if ! changes="$(git -C "$root" status --porcelain 2>/dev/null)"; then
    echo "release: $root is not a git checkout, so not a commit's (--allow-dirty makes it all the same)" >&2
    exit 1
  elif [[ -n "$changes" ]]; then
    echo "release: $(wc -l <<<"$changes") uncommitted change(s) in $root (git status): commit them first, or pass --allow-dirty" >&2
    exit 1
  fi
fi

dist="$(realpath -m -- "${SWARM_DIST_DIR:-$root/dist}")"
deb_build="$(realpath -m -- "${SWARM_DEB_BUILD_DIR:-$root/build-release/deb}")"
windows_build="$(realpath -m -- "${SWARM_WINDOWS_BUILD_DIR:-$root/build-release/windows}")"
web_build="$(realpath -m -- "${SWARM_WEB_BUILD_DIR:-$root/build-release/web}")"
cached() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }

echo "release: the Debian package"
SWARM_DEB_BUILD_DIR="$deb_build" "$root/scripts/package.sh"
echo "release: the Windows program"
SWARM_WINDOWS_BUILD_DIR="$windows_build" "$root/scripts/windows.sh"
echo "release: the site"
"$root/scripts/deps.sh" web
emcmake cmake -S "$root" -B "$web_build" -DCMAKE_BUILD_TYPE=Release -DSWARM_WEB_APP=ON \
  -DSWARM_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$web_build" -j"$(nproc)"

version="$(cached "$deb_build" CMAKE_PROJECT_VERSION)"
made=("$deb_build"/*_"${version}"_amd64.deb "$windows_build/swarm-$version-windows.zip"
  "$web_build/swarm-$version-site.zip")
files=("${made[@]##*/}")
mkdir -p "$dist"
rm -f "$dist/SHA256SUMS" "${files[@]/#/$dist/}"
cp "${made[@]}" "$dist/"
(cd "$dist" && sha256sum "${files[@]}" >SHA256SUMS)
echo "release: $version in $dist"
(cd "$dist" && for file in "${files[@]}"; do
  printf '  %-28s %9d bytes  sha256 %s\n' "$file" "$(stat -c %s "$file")" \
    "$(sha256sum "$file" | cut -d' ' -f1)"
done)
