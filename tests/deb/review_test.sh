#!/usr/bin/env bash
# review_test.sh DEB REVIEW: the Debian package as a Debian maintainer reviews one, one review
# at a time:
#   lintian    lintian reports no error and no warning;
#   entries    desktop-file-validate and appstreamcli validate --no-net have nothing to say of
#              the desktop entry and the metainfo, which name each other, the program and the
#              icon that the package installs;
#   manual     the section-6 manual page renders without a warning and says what a user needs;
#   contents   the package holds what Debian's policy for a game puts where, nothing else, and
#              its Depends are dpkg-shlibdeps' for the program.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/packages/cases.sh
source "$here/../packages/cases.sh"
deb="${1:?usage: review_test.sh DEB REVIEW}"
review="${2:?usage: review_test.sh DEB REVIEW}"
[[ -f "$deb" ]] || { echo "no package $deb: scripts/package.sh builds it" >&2; exit 2; }
name="$(dpkg-deb -f "$deb" Package)"
version="$(dpkg-deb -f "$deb" Version)"
tree="$work/tree"
dpkg-deb -x "$deb" "$tree"
# The one file matching a pattern in the package's tree, or nothing.
only() {
  local found=("$tree"/$1)
  ((${#found[@]} == 1)) && [[ -e "${found[0]}" ]] && echo "${found[0]}"
}
entry="$(only 'usr/share/applications/*.desktop')"
metainfo="$(only 'usr/share/metainfo/*.metainfo.xml')"
key() { sed -n "s/^$1=//p" "$entry"; }

case "$review" in
lintian)
  # Info tags are advice; errors and warnings are faults (an override would need a comment).
  case_begin "lintian reports no error and no warning" lintian --fail-on error,warning --info "$deb"
  status_is 0
  grep -E '^[EW]: ' "$work/out" && case_fails_because "lintian tagged errors or warnings"
  case_end
  ;;
entries)
  case_begin "the package holds one desktop entry and one metainfo file" true
  [[ -n "$entry" ]] || case_fails_because "not one desktop entry in usr/share/applications"
  [[ -n "$metainfo" ]] || case_fails_because "not one metainfo file in usr/share/metainfo"
  case_end
  [[ -n "$entry" && -n "$metainfo" ]] || finish

  case_begin "desktop-file-validate has nothing to say of the desktop entry" \
    desktop-file-validate "$entry"
  status_is 0
  [[ -s "$work/out" || -s "$work/err" ]] && case_fails_because "it said something"
  case_end

  case_begin "appstreamcli validate --no-net has nothing to say of the metainfo" \
    appstreamcli validate --no-net "$metainfo"
  status_is 0
  grep -Eq '^ *[EWI]: ' "$work/out" && case_fails_because "it tagged something"
  case_end

  id="$(basename "$entry" .desktop)"
  case_begin "the desktop entry starts the installed program with the installed icon" true
  [[ "$(key Exec)" == "/usr/games/$name" && -x "$tree/usr/games/$name" ]] ||
    case_fails_because "Exec=$(key Exec), not the installed /usr/games/$name"
  [[ -f "$tree/usr/share/icons/hicolor/scalable/apps/$(key Icon).svg" ]] ||
    case_fails_because "Icon=$(key Icon) is not the icon in the package"
  [[ "$(key Categories)" == "Game;Simulation;" ]] ||
    case_fails_because "Categories=$(key Categories)"
  [[ -n "$(key StartupWMClass)" ]] || case_fails_because "no StartupWMClass"
  [[ -n "$(key Keywords)" && -n "$(key Comment)" ]] || case_fails_because "no Keywords or Comment"
  case_end

  case_begin "the metainfo names the desktop entry, the program and this version" true
  grep -q "<id>$id</id>" "$metainfo" || case_fails_because "its id is not the desktop entry's, $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    case_fails_because "it launches no $id.desktop"
  grep -q "<binary>$name</binary>" "$metainfo" || case_fails_because "it provides no $name"
  grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\"" "$metainfo" ||
    case_fails_because "no release $version with its date"
  grep -q '<content_rating type="oars-1.1"' "$metainfo" || case_fails_because "no content rating"
  for key in '<li>c ' '<li>b ' '<li>t ' '<li>Escape '; do
    grep -q "$key" "$metainfo" || case_fails_because "the description names no key ${key#<li>}"
  done
  case_end
  ;;
manual)
  page="$(only "usr/share/man/man6/$name.6.gz")"
  case_begin "the manual page renders without a warning" \
    env LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page"
  status_is 0
  [[ -s "$work/err" ]] && case_fails_because "groff warned"
  case_end

  case_begin "the manual page says what it is, its keys, its exit status and what it needs" \
    env LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page"
  status_is 0
  for wanted in "^NAME" "^ +$name - " "^KEYS" "^ +Escape" "^EXIT STATUS" "^ +1 " "OpenGL 2\\.1"; do
    grep -Eq -- "$wanted" "$work/out" || case_fails_because "no line matches /$wanted/"
  done
  grep -q "^${name^^}(6)" "$work/out" || case_fails_because "its header names no section 6"
  case_end
  ;;
contents)
  case_begin "the package holds what a game installs, and nothing else" \
    sh -c "dpkg-deb -c '$deb' | awk '{ print \$6 }' | grep -v '/\$' | sed 's|^\\./||' | sort"
  expected=("usr/games/$name" "usr/share/doc/$name/changelog.gz" "usr/share/doc/$name/copyright"
    "usr/share/icons/hicolor/scalable/apps/$name.svg" "usr/share/man/man6/$name.6.gz")
  for size in 16 22 24 32 48 64 128 192 256 512; do
    expected+=("usr/share/icons/hicolor/${size}x$size/apps/$name.png")
  done
  expected+=("${entry#"$tree"/}" "${metainfo#"$tree"/}")
  diff <(printf '%s\n' "${expected[@]}" | sort) "$work/out" >"$work/diff" ||
    case_fails_because "not the files a game installs: $(tr '\n' ' ' <"$work/diff")"
  case_end

  case_begin "the copyright is machine-readable and the changelog is this version's" true
  head -1 "$tree/usr/share/doc/$name/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    case_fails_because "the copyright's first line is not the format's"
  zcat "$tree/usr/share/doc/$name/changelog.gz" | head -1 | grep -q "^$name ($version) " ||
    case_fails_because "the changelog does not begin with $name ($version)"
  case_end

  # dpkg-shlibdeps reads the package's control file from debian/control.
  mkdir -p "$work/shlibs/debian"
  printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$name" "$name" >"$work/shlibs/debian/control"
  case_begin "Depends are dpkg-shlibdeps' for the program" \
    sh -c "cd '$work/shlibs' && dpkg-shlibdeps -O -e '$tree/usr/games/$name'"
  status_is 0
  found="$(sed -n 's/^shlibs:Depends=//p' "$work/out")"
  [[ -n "$found" && "$found" == "$(dpkg-deb -f "$deb" Depends)" ]] ||
    case_fails_because "Depends: $(dpkg-deb -f "$deb" Depends), dpkg-shlibdeps: $found"
  case_end
  ;;
*)
  echo "review_test.sh: no review \"$review\"" >&2
  exit 2
  ;;
esac
finish
