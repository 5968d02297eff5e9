#!/usr/bin/env bash
# release_test.sh refuses
#   scripts/release.sh refuses a tree that is not a commit's (a changed file, a new file, no
#   git checkout at all) with one line and status 1, and builds nothing: each in a copy of the
#   checkout of its own.
# release_test.sh makes DEB_BUILD WINDOWS_BUILD WEB_BUILD
#   scripts/release.sh, given the test command's own build folders (so that it builds nothing
#   again), makes the four files in its dist folder: the package and both zips, the same
#   bytes as those builds made, each holding the licence, and SHA256SUMS, which sha256sum -c
#   finds right. On a checkout with uncommitted changes it is told --allow-dirty.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=tests/packages/cases.sh
source "$here/../packages/cases.sh"
# shellcheck source=tests/release/copy_checkout.sh
source "$here/copy_checkout.sh"
mode="${1:?usage: release_test.sh refuses | makes DEB_BUILD WINDOWS_BUILD WEB_BUILD}"

case "$mode" in
refuses)
  # kind: how the tree differs from its commit; edit: the shell command that makes it so. Each
  # tree is the checkout as it stands, committed in a repository of its own (but the last).
  while IFS='|' read -r kind edit; do
    tree="$work/$kind"
    copy_checkout "$tree"
    if [[ "$kind" != "no-checkout" ]]; then
      git -C "$tree" init --quiet && git -C "$tree" add -A &&
        git -C "$tree" -c user.name=test -c user.email=test@example.org commit --quiet -m test
    fi
    (cd "$tree" && eval "$edit")
    case_begin "release.sh refuses a tree with $kind in one line" \
      env SWARM_DIST_DIR="$tree/dist" "$tree/scripts/release.sh"
    status_is 1
    stderr_has "^release: "
    stderr_lines 1
    [[ -e "$tree/dist" || -e "$tree/build-release" ]] && case_fails_because "it built or made something"
    case_end
  done <<'EOF'
a-changed-file|echo "one more line" >>README.md
a-new-file|echo "a note" >notes.txt
no-checkout|true
EOF
  case_begin "release.sh with an argument it does not know says how to use it" \
    env SWARM_DIST_DIR="$work/dist" "$root/scripts/release.sh" --force
  status_is 2
  stderr_lines 1
  stderr_has "^usage: release.sh \\[--allow-dirty\\]$"
  [[ -e "$work/dist" ]] && case_fails_because "it made something"
  case_end
  ;;
makes)
  deb_build="${2:?}" windows_build="${3:?}" web_build="${4:?}"
  dist="$work/dist"
  flags=()
  [[ -n "$(git -C "$root" status --porcelain 2>/dev/null)" ]] && flags=(--allow-dirty)
  case_begin "release.sh ${flags[*]} makes a release of the test command's builds" \
    env SWARM_DIST_DIR="$dist" SWARM_DEB_BUILD_DIR="$deb_build" \
    SWARM_WINDOWS_BUILD_DIR="$windows_build" SWARM_WEB_BUILD_DIR="$web_build" \
    "$root/scripts/release.sh" "${flags[@]}"
  status_is 0
  cp "$work/out" "$work/said"
  case_end

  version="$(sed -n 's/^project(swarm VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")"
  deb="swarm-toy_${version}_amd64.deb" windows="swarm-$version-windows.zip" site="swarm-$version-site.zip"
  case_begin "dist holds the package, both zips and SHA256SUMS, and nothing else" ls "$dist"
  [[ "$(sort "$work/out" | tr '\n' ' ')" == "$(printf '%s\n' SHA256SUMS "$deb" "$windows" "$site" | sort | tr '\n' ' ')" ]] ||
    case_fails_because "it holds: $(tr '\n' ' ' <"$work/out")"
  case_end

  case_begin "SHA256SUMS names the three, and sha256sum -c finds each right" \
    sh -c "cd '$dist' && sha256sum --check --strict SHA256SUMS"
  status_is 0
  [[ "$(awk '{ print $2 }' "$dist/SHA256SUMS" | sort | tr '\n' ' ')" == "$(printf '%s\n' "$deb" "$windows" "$site" | sort | tr '\n' ' ')" ]] ||
    case_fails_because "it names: $(awk '{ print $2 }' "$dist/SHA256SUMS" | tr '\n' ' ')"
  case_end

  case_begin "it ends by naming each file with its size and SHA-256" true
  while read -r sum file; do
    grep -Eq "^ +$file +$(stat -c %s "$dist/$file") bytes +sha256 $sum$" "$work/said" ||
      case_fails_because "no line for $file"
  done <"$dist/SHA256SUMS"
  case_end

  case_begin "each is the same bytes as its build made" true
  for made in "$deb_build/$deb" "$windows_build/$windows" "$web_build/$site"; do
    cmp -s "$made" "$dist/$(basename "$made")" || case_fails_because "$(basename "$made") is not $made"
  done
  case_end

  # As an unzip on Linux or macOS reads the entries: folders open to all, files readable by
  # all, the programs runnable.
  case_begin "both zips' entries are folders 755 and files 644 or 755, as Unix modes" \
    sh -c "cmake -E tar tvf '$dist/$windows' && cmake -E tar tvf '$dist/$site'"
  status_is 0
  awk '$1 !~ /^(drwxr-xr-x|-rw-r--r--|-rwxr-xr-x)$/ { print $1, $NF }' "$work/out" >"$work/modes"
  [[ -s "$work/modes" ]] && case_fails_because "$(head -3 "$work/modes" | tr '\n' ' ')"
  grep -q '^-rwxr-xr-x .* swarm/swarm.exe$' "$work/out" || case_fails_because "swarm.exe is not 755"
  case_end

  # The zips' texts, whichever line ends Windows wants, are LICENSE's.
  unpacked="$work/unpacked"
  mkdir -p "$unpacked"
  case_begin "both zips hold the licence's text" \
    sh -c "cd '$unpacked' && cmake -E tar xf '$dist/$windows' && cmake -E tar xf '$dist/$site'"
  status_is 0
  for licence in "swarm/licences/swarm.txt" "swarm-site/LICENSE.txt"; do
    tr -d '\r' <"$unpacked/$licence" 2>/dev/null | cmp -s - "$root/LICENSE" ||
      case_fails_because "$licence is not LICENSE's text"
  done
  case_end
  ;;
*)
  echo "release_test.sh: no mode \"$mode\"" >&2
  exit 2
  ;;
esac
finish
