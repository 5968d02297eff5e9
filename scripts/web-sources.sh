#!/usr/bin/env bash
# Fetches Debian source packages that a build compiles itself into a cache folder:
#   web-sources.sh [DEST [PACKAGE...]]
# DEST defaults to SWARM_WEB_SOURCES_DIR or .cache/web-sources/ in the checkout; the packages
# default to the web build's (box2d, libglu); the Windows build names its own (glfw3, glew,
# box2d). A package already unpacked there is not fetched again.
#
# The system's apt sources list binary packages only. This writes a private list with the
# same addresses, suites and components as type deb-src, and a private lists and cache
# folder, so the machine's own apt set-up is neither read for state nor changed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dest="${1:-${SWARM_WEB_SOURCES_DIR:-$root/.cache/web-sources}}"
# box2d unpacked with Debian's patches, as the desktop's libbox2d is built. Of libglu only the
# upstream tarball: Debian's diff adds nothing but its packaging, and some mirrors lack it.
packages=(box2d libglu)
if (($# > 1)); then packages=("${@:2}"); fi
# apt reads its Dir:: options from /, and the fetch runs in a work folder: both need it whole.
dest="$(realpath -m "$dest")"
declare -A tar_only=([libglu]=1)

# Prints the folder unpacked for a package (name-version), if any.
unpacked() { [[ -d "$dest" ]] && find "$dest" -maxdepth 1 -type d -name "$1-[0-9]*" | sort | tail -n1; }

missing=()
for p in "${packages[@]}"; do
  [[ -n "$(unpacked "$p")" ]] || missing+=("$p")
done
((${#missing[@]})) || exit 0

# Two builds of one checkout may start at once: the second waits, then finds the sources.
mkdir -p "$dest"
exec 9>"$dest/.lock"
flock 9
missing=()
for p in "${packages[@]}"; do
  [[ -n "$(unpacked "$p")" ]] || missing+=("$p")
done
((${#missing[@]})) || exit 0

# Everything is fetched and unpacked in a work folder first and moved in whole, so that an
# interrupted run leaves no half-unpacked tree that a later build would take for the sources.
apt_dir="$dest/.apt"
work="$apt_dir/work"
rm -rf "$apt_dir"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$work"

# One-line entries "deb [options] URI suite components..." become deb-src; each deb822
# paragraph (the *.sources files) whose Types include deb becomes one such line per address
# and suite, keeping a Signed-By that names a key file.
{
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f "$f" ]] || continue
    sed -n -E 's/^[[:space:]]*deb([[:space:]]+)/deb-src\1/p' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f "$f" ]] || continue
    awk -v RS= '
      {
        delete field
        n = split($0, lines, "\n")
        for (i = 1; i <= n; i++) {
          if (lines[i] ~ /^[[:space:]]*#/ || lines[i] !~ /^[A-Za-z-]+:/) continue
          key = tolower(substr(lines[i], 1, index(lines[i], ":") - 1))
          value = substr(lines[i], index(lines[i], ":") + 1)
          gsub(/^[[:space:]]+|[[:space:]]+$/, "", value)
          field[key] = value
        }
        if ((" " field["types"] " ") !~ / deb / || tolower(field["enabled"]) == "no") next
        options = ""
        if (field["signed-by"] ~ /^\//) options = "[signed-by=" field["signed-by"] "] "
        nu = split(field["uris"], uris, /[[:space:]]+/)
        ns = split(field["suites"], suites, /[[:space:]]+/)
        for (u = 1; u <= nu; u++)
          for (s = 1; s <= ns; s++)
            print "deb-src " options uris[u] " " suites[s] " " field["components"]
      }' "$f"
  done
} >"$apt_dir/sources.list"
if ! grep -qs . "$apt_dir/sources.list"; then
  echo "web-sources: no apt entries found in /etc/apt to derive deb-src entries from" >&2
  exit 1
fi

apt_opts=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=/dev/null"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "Debug::NoLocking=1"
)
# As root apt downloads as the user _apt, who cannot write into a private folder of root's.
if [[ $(id -u) -eq 0 ]]; then apt_opts+=(-o "APT::Sandbox::User=root"); fi

# Unpacks name_version.orig.tar.* into name-version/, as apt-get source names its folders.
unpack_orig() {
  local tarball version
  tarball="$(ls "$1"_*.orig.tar.*)"
  version="${tarball#"$1"_}"
  version="${version%.orig.tar.*}"
  mkdir "$1-$version"
  tar -xf "$tarball" --no-same-owner --strip-components=1 -C "$1-$version"
}

echo "web-sources: fetching ${missing[*]} into $dest"
apt-get "${apt_opts[@]}" -qq update
for p in "${missing[@]}"; do
  if [[ -n "${tar_only[$p]:-}" ]]; then
    (cd "$work" && apt-get "${apt_opts[@]}" -qq source --tar-only "$p" && unpack_orig "$p") \
      >"$apt_dir/source.log" 2>&1
  else
    (cd "$work" && apt-get "${apt_opts[@]}" -qq source "$p") >"$apt_dir/source.log" 2>&1
  fi || {
    cat "$apt_dir/source.log" >&2
    exit 1
  }
  tree="$(find "$work" -maxdepth 1 -type d -name "$p-[0-9]*" | head -n1)"
  [[ -n "$tree" ]] || { echo "web-sources: apt-get source unpacked no $p-* folder" >&2; exit 1; }
  mv "$tree" "$dest/"
done
# Only the unpacked trees are kept; the archives they came from are not needed again.
rm -rf "$apt_dir"
