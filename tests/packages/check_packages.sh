#!/usr/bin/env bash
# check_packages.sh [--packages FILE] [--programs FILE] [--also FILE]... BUILD_DIR [GROUP...]
#
# Fails unless every file that the build in BUILD_DIR read from outside the project comes from
# a Debian package that scripts/deps.sh installs for those groups (the "build" group always),
# or from one that those pull in by hard dependency, or from an essential package: a fresh
# machine has nothing else. The files are those that the compiler's dependency files (*.o.d),
# the linker's (link.d), CMake's configure inputs and its rules name, and the tools CMake
# runs. Every missing package is named, with a file it brings. --packages FILE reads the list
# from FILE (one a line) instead of deps.sh --list; --also FILE checks a file besides.
#
# So are the programs that the tests and scripts run, as tests/programs.txt (or the FILE of
# --programs) names them for each group, for the build group and the groups given (also with
# --packages): each is looked up on PATH (or where its variable points), and one that is not
# there is named as missing.
#
# A web build (emcmake) names its tools and Emscripten's cache in CMakeCache.txt
# (cmake/Web.cmake), and its link.d comes from wasm-ld's trace (cmake/web_link.sh). Emscripten
# builds the libraries of its cache where they are missing on first use; a file there that no
# package owns is counted as the package's that owns em++, which generated it. The Debian
# source packages that scripts/web-sources.sh unpacks (name-version folders of
# SWARM_WEB_SOURCES_DIR, or of SWARM_WINDOWS_SOURCES_DIR in a Windows build, whose
# libraries built from them lie in its folder) are inputs of the project, as its own sources
# are; any other file in that folder is checked like the rest.
#
# Needs dpkg and apt-cache, and a build made by CMake's Makefile generator (Ninja deletes the
# compiler's dependency files once it has read them).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

list_file=""
programs_file="$root/tests/programs.txt"
inputs=()
while [[ "${1:-}" == --* ]]; do
  case "$1" in
    --packages) list_file="$2" ;;
    --programs) programs_file="$2" ;;
    --also) inputs+=("$2") ;;
    *) break ;;
  esac
  shift 2
done
build="$(cd "${1:?usage: check_packages.sh [--packages FILE] [--programs FILE] [--also FILE]... BUILD_DIR [GROUP...]}" && pwd)"
shift

if [[ -n "$list_file" ]]; then
  mapfile -t listed <"$list_file"
  where="$list_file"
else
  mapfile -t listed < <("$root/scripts/deps.sh" --list "$@")
  where="scripts/deps.sh (groups: build${*:+ $*})"
fi

# --- The programs the tests and scripts run ------------------------------------------------
declare -A checked_group=([build]=1)
for group in "$@"; do checked_group[$group]=1; done
absent=()
while read -r group program variable _; do
  [[ -n "$program" && -n "${checked_group[$group]:-}" ]] || continue
  path="${variable:+${!variable:-}}"
  [[ -n "$path" ]] || path="$(type -P -- "$program" || true)"
  if [[ -n "$path" && -x "$path" ]]; then
    inputs+=("$path")
  else
    absent+=("$program (group $group)")
  fi
done < <(sed 's/#.*//' "$programs_file")

# --- The files the build read ---------------------------------------------------------------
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
  's/^(CMAKE_(CXX_COMPILER|MAKE_PROGRAM|COMMAND|AR|RANLIB|LINKER)|(SWARM|STAGE)_[A-Z_]*):(FILEPATH|STRING|INTERNAL)=(\/.*)$/\5/p' \
  "$build/CMakeCache.txt")
# cache_path NAME: a path that configuring kept in CMakeCache.txt, without "..", or nothing.
cache_path() {
  local value
  value="$(sed -n "s/^$1:[A-Z]*=\(\/.*\)$/\1/p" "$build/CMakeCache.txt")"
  [[ -z "$value" ]] || realpath -s -m -- "$value"
}
web_sources="$(cache_path SWARM_WEB_SOURCES_DIR)"
# The Windows build (scripts/windows.sh) names its own folder of them.
[[ -n "$web_sources" ]] || web_sources="$(cache_path SWARM_WINDOWS_SOURCES_DIR)"
emscripten_cache="$(cache_path SWARM_WEB_EMSCRIPTEN_CACHE)"
# emcc links with its own wasm-ld (SWARM_WEB_WASM_LD); the linker CMake found is never run.
unused=""
[[ -z "$emscripten_cache" ]] || unused="$(cache_path CMAKE_LINKER)"

# Without "..", and outside the project (its sources, the Debian sources it fetched, and this
# build).
declare -A wanted=() fetched=()
while read -r path; do
  [[ "$path" == "$build"/* || "$path" == "$unused" || ! -e "$path" || -d "$path" ]] && continue
  if [[ -n "$web_sources" && "$path" == "$web_sources"/* ]]; then
    tree="${path#"$web_sources"/}"
    tree="${tree%%/*}"
    if [[ "$tree" =~ ^[a-z0-9][a-z0-9.+-]*-[0-9][^/]*$ && -d "$web_sources/$tree" ]]; then
      fetched[$tree]=1
      continue
    fi
  elif [[ "$path" == "$root"/* ]]; then
    continue
  fi
  wanted[$path]=1
# Each file once, and through xargs: the compilers' lists name the same headers many times
# over, more than one command line holds.
done < <(printf '%s\0' "${inputs[@]}" | sort -zu | xargs -0 realpath -s -m --)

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

# Emscripten's cache: what it generated there belongs to the package that generated it.
generated=0
generator=""
if [[ -n "$emscripten_cache" ]]; then
  compiler="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=\(\/.*\)$/\1/p' "$build/CMakeCache.txt")"
  generator="$(dpkg-query -S -- "$(realpath -e -- "$compiler")" 2>/dev/null | sed -n '1s/:.*//p' || true)"
  generator="${generator%%,*}"
  for path in "${!wanted[@]}"; do
    if [[ -z "${owners[$path]:-}" && -n "$generator" && "$path" == "$emscripten_cache"/* ]]; then
      owners[$path]=" $generator"
      generated=$((generated + 1))
    fi
  done
fi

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
echo "The build in $build read, or its tests and scripts run, ${#wanted[@]} files from" \
  "${#used_sorted[@]} Debian packages:" \
  "${used_sorted[*]}"
if ((generated)); then
  echo "Of those, $generated files that Emscripten generated in its cache $emscripten_cache" \
    "count as $generator's."
fi
if ((${#fetched[@]})); then
  mapfile -t fetched_sorted < <(sorted "${!fetched[@]}")
  echo "It also read the Debian source packages that scripts/web-sources.sh fetched into" \
    "$web_sources: ${fetched_sorted[*]}"
fi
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
if ((${#absent[@]})); then
  echo "Programs that the tests or scripts run ($programs_file), not installed:" >&2
  printf '  %s\n' "${absent[@]}" >&2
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
