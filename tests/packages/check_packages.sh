#!/usr/bin/env bash
# check_packages.sh [--packages FILE] BUILD_DIR [GROUP...]
#
# Fails unless every file that the build in BUILD_DIR read from outside the project comes from
# a Debian package that scripts/deps.sh installs for those groups (the "build" group always),
# or from one that those pull in by hard dependency, or from an essential package: a fresh
# machine has nothing else. The files are those that the compiler's dependency files (*.o.d),
# the linker's (link.d), CMake's configure inputs and its rules name, and the tools CMake
# runs. Every missing package is named, with a file it brings. --packages FILE reads the list
# from FILE (one a line) instead of deps.sh --list.
#
# Needs dpkg and apt-cache, and a build made by CMake's Makefile generator (Ninja deletes the
# compiler's dependency files once it has read them).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

list_file=""
if [[ "${1:-}" == "--packages" ]]; then
  list_file="$2"
  shift 2
fi
build="$(cd "${1:?usage: check_packages.sh [--packages FILE] BUILD_DIR [GROUP...]}" && pwd)"
shift

if [[ -n "$list_file" ]]; then
  mapfile -t listed <"$list_file"
  where="$list_file"
else
  mapfile -t listed < <("$root/scripts/deps.sh" --list "$@")
  where="scripts/deps.sh (groups: build${*:+ $*})"
fi

# --- The files the build read ---------------------------------------------------------------
inputs=()
mapfile -t depfiles < <(find "$build" -name '*.d' -path '*/CMakeFiles/*.dir/*')
compiled=0
linked=0
for depfile in "${depfiles[@]}"; do
  if [[ "$depfile" == */link.d ]]; then linked=$((linked + 1)); else compiled=$((compiled + 1)); fi
done
if ((compiled == 0 || linked == 0)); then
  echo "check_packages: $build has $compiled compiler and $linked linker dependency files;" \
    "build it first, with CMake's Makefile generator and GNU ld or lld" >&2
  exit 2
fi
# Make's syntax: the targets end in ":", the rest are the files read.
mapfile -t -O "${#inputs[@]}" inputs < <(cat "${depfiles[@]}" | tr -s ' \\\t' '\n' |
  grep -v ':$' | grep '^/' || true)
# What configuring read (package configuration files, CMake's modules) and the absolute files
# that the rules depend on (libraries, the font).
mapfile -t -O "${#inputs[@]}" inputs < <(
  sed -n 's/^ *"\(\/[^"]*\)"$/\1/p' "$build/CMakeFiles/Makefile.cmake"
  find "$build" -name build.make -exec sed -n 's/^[^#[:space:]][^:]*: \(\/[^ ]*\)$/\1/p' {} +
)
# The tools CMake runs, and those the project found.
mapfile -t -O "${#inputs[@]}" inputs < <(sed -n -E \
  's/^(CMAKE_(CXX_COMPILER|MAKE_PROGRAM|COMMAND|AR|RANLIB|LINKER)|(SWARM|STAGE)_[A-Z_]*):(FILEPATH|INTERNAL)=(\/.*)$/\5/p' \
  "$build/CMakeCache.txt")

# Without "..", and outside the project (its sources and this build).
declare -A wanted=()
while read -r path; do
  [[ "$path" == "$root"/* || "$path" == "$build"/* || ! -e "$path" ]] && continue
  wanted[$path]=1
done < <(realpath -s -m -- "${inputs[@]}")

# --- Their packages --------------------------------------------------------------------------
# owners[file]: the packages that own it, "a b"; dpkg names a file as its package installed it,
# which may be through a symbolic link (an alternative) or before /usr was merged.
declare -A owners=()
# search FILE...: records the owners dpkg knows of the given files under owners[$origin].
declare -A origin=()
search() {
  local line path package
  while IFS= read -r line; do
    [[ "$line" == "diversion by "* ]] && continue
    path="${line##*: }"
    [[ -n "${origin[$path]:-}" ]] || continue
    # "libfoo-dev:amd64, libfoo-doc: /usr/share/..."
    for package in ${line%: *}; do
      package="${package%,}"
      owners[${origin[$path]}]+=" ${package%%:*}"
    done
  done < <(dpkg-query -S -- "$@" 2>/dev/null || true)
}
for path in "${!wanted[@]}"; do origin[$path]="$path"; done
search "${!wanted[@]}"

# The others: the same path across the /usr merge, then the file itself behind its links.
candidates=()
origin=()
for path in "${!wanted[@]}"; do
  [[ -n "${owners[$path]:-}" ]] && continue
  real="$(realpath -e -- "$path")"
  for candidate in "$path" "$real"; do
    if [[ "$candidate" == /usr/* ]]; then merged="${candidate#/usr}"; else merged="/usr$candidate"; fi
    for alias in "$candidate" "$merged"; do
      if [[ "$alias" != "$path" && -z "${origin[$alias]:-}" ]]; then
        origin[$alias]="$path"
        candidates+=("$alias")
      fi
    done
  done
done
((${#candidates[@]} == 0)) || search "${candidates[@]}"

# --- What a fresh machine has ----------------------------------------------------------------
declare -A present=()
while read -r package; do
  package="${package#<}"
  package="${package%>}"
  present[${package%%:*}]=1
done < <(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts \
  --no-breaks --no-replaces --no-enhances "${listed[@]}" 2>/dev/null | grep -v '^ ' || true)
unknown=()
for package in "${listed[@]}"; do
  [[ -n "${present[$package]:-}" ]] || unknown+=("$package")
done
if ((${#unknown[@]})); then
  echo "check_packages: apt knows no package ${unknown[*]} (from $where)" >&2
  exit 2
fi
while read -r package essential; do
  if [[ "$essential" == yes ]]; then present[$package]=1; fi
done < <(dpkg-query -W -f='${Package} ${Essential}\n')

# --- The verdict -----------------------------------------------------------------------------
declare -A used=() missing=() example=() count=()
orphans=()
for path in "${!wanted[@]}"; do
  read -ra pkgs <<<"${owners[$path]:-}"
  if ((${#pkgs[@]} == 0)); then
    orphans+=("$path")
    continue
  fi
  ok=false
  for package in "${pkgs[@]}"; do
    used[$package]=1
    [[ -n "${present[$package]:-}" ]] && ok=true
  done
  $ok && continue
  for package in "${pkgs[@]}"; do
    missing[$package]=1
    count[$package]=$((${count[$package]:-0} + 1))
    if [[ -z "${example[$package]:-}" || "$path" < "${example[$package]}" ]]; then
      example[$package]="$path"
    fi
  done
done

sorted() { printf '%s\n' "$@" | sort; }
mapfile -t used_sorted < <(sorted "${!used[@]}")
echo "The build in $build read ${#wanted[@]} files from ${#used_sorted[@]} Debian packages:" \
  "${used_sorted[*]}"
status=0
if ((${#missing[@]})); then
  echo "Missing from $where and from what it depends on:" >&2
  while read -r package; do
    more=""
    ((count[$package] == 1)) || more=" and $((count[$package] - 1)) more"
    echo "  $package (${example[$package]}$more)" >&2
  done < <(sorted "${!missing[@]}")
  status=1
fi
if ((${#orphans[@]})); then
  echo "Files from no Debian package:" >&2
  sorted "${orphans[@]}" | sed 's/^/  /' >&2
  status=1
fi
if ((status == 0)); then
  echo "All come from $where or from what it depends on."
fi
exit "$status"
