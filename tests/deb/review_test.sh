#!/usr/bin/env bash
# review_test.sh DEB REVIEW: the Debian package as a Debian maintainer reviews one, one review
# at a time:
#   lintian    lintian reports no error and no warning;
#   entries    desktop-file-validate and appstreamcli validate --no-net have nothing to say of
#              the desktop entry and the metainfo, which name each other, the program and the
#              icon that the package installs;
#   manual     the section-6 manual page renders without a warning and says what a user needs:
#              every key of the README's table, the installed desktop entry, where to report
#              bugs, who wrote it, and the changelog's date;
#   contents   the package holds what Debian's policy for a game puts where, nothing else, its
#              copyright gives the licence of LICENSE, and its Depends are dpkg-shlibdeps' for
#              the program;
#   icons ICON_DIR   the theme's PNGs are their folders' sizes, 16 px drawn from its own drawing,
#              and the web's maskable ones (in ICON_DIR, the package build's rendered icons)
#              cream to their corners.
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
root="$(cd "$here/../.." && pwd)"
changelog="$tree/usr/share/doc/$name/changelog.gz"
# The changelog's entries as dpkg reads them, one "VERSION YYYY-MM-DD" a line, newest first:
# the day as the entry writes it, in its own zone.
releases() {
  zcat "$changelog" >"$work/changelog.txt"
  dpkg-parsechangelog -l "$work/changelog.txt" --all --format rfc822 | awk '
    /^Version: / { version = $2 }
    /^Date: / { print version, $3, $4, $5 }' |
    while read -r v d m y; do echo "$v $(date -u -d "$d $m $y" +%F)"; done
}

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
  [[ "$(key Terminal)" == false ]] || case_fails_because "Terminal=$(key Terminal): the menu would open a terminal"
  [[ -n "$(key Keywords)" && -n "$(key Comment)" ]] || case_fails_because "no Keywords or Comment"
  case_end

  case_begin "the metainfo names the desktop entry, the program and this version" true
  grep -q "<id>$id</id>" "$metainfo" || case_fails_because "its id is not the desktop entry's, $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    case_fails_because "it launches no $id.desktop"
  grep -q "<binary>$name</binary>" "$metainfo" || case_fails_because "it provides no $name"
  sed -n 's/.*<release version="\([^"]*\)" date="\([^"]*\)".*/\1 \2/p' "$metainfo" >"$work/listed"
  releases >"$work/changelog"
  [[ "$(head -1 "$work/changelog")" == "$version "* ]] || case_fails_because "the changelog's first entry is not $version"
  diff "$work/changelog" "$work/listed" >"$work/diff" ||
    case_fails_because "its releases are not the changelog's (version and day): $(tr '\n' ' ' <"$work/diff")"
  grep -q '<project_license>MIT</project_license>' "$metainfo" || case_fails_because "no project_license MIT"
  grep -q '<developer_name>[^<]' "$metainfo" || case_fails_because "no developer_name"
  grep -q '<screenshot type="default">' "$metainfo" && grep -q '<caption>[^<]' "$metainfo" &&
    grep -q '<image type="source" width="1280" height="720">https://[^<]*\.png</image>' "$metainfo" ||
    case_fails_because "no default screenshot of 1280 x 720 with a caption at an https address"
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
  for wanted in "^NAME" "^ +$name - " "^KEYS" "^EXIT STATUS" "^ +1 " "OpenGL 2\\.1" "^BUGS" \
    "^AUTHOR" "^SEE ALSO"; do
    grep -Eq -- "$wanted" "$work/out" || case_fails_because "no line matches /$wanted/"
  done
  grep -q "^${name^^}(6)" "$work/out" || case_fails_because "its header names no section 6"
  # The keys of the README's table ("| `c` | ..." and "| Escape | ..."), each a tag of KEYS.
  mapfile -t keys < <(sed -n '/^| key |/,/^$/s/^| `\{0,1\}\([^ `|]*\)`\{0,1\} |.*/\1/p' "$root/README.md" |
    grep -v -e '^key$' -e '^-*$')
  ((${#keys[@]} >= 4)) || case_fails_because "the README's table of keys has ${#keys[@]} keys"
  sed -n '/^KEYS/,/^[A-Z]/p' "$work/out" >"$work/keys"
  for key in "${keys[@]}"; do
    grep -Eq "^ {7}$key\b" "$work/keys" || case_fails_because "KEYS has no entry for $key"
  done
  installed="/usr/share/applications/$(basename "$entry")"
  sed -n '/^SEE ALSO/,$p' "$work/out" | grep -qF "$installed" ||
    case_fails_because "SEE ALSO does not name $installed, the desktop entry installed"
  grep -Eq "@|<[^>]+@[^>]+>" <(sed -n '/^BUGS/,/^[A-Z]/p' "$work/out") ||
    case_fails_because "BUGS gives no address to report them to"
  day="$(releases | head -1 | cut -d' ' -f2)"
  [[ -n "$day" ]] && tail -1 "$work/out" | grep -q " $day " ||
    case_fails_because "its date is not the changelog's, ${day:-which dpkg-parsechangelog did not read}"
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

  copyright="$tree/usr/share/doc/$name/copyright"
  case_begin "the copyright gives swarm's files the licence of LICENSE, and says where they come from" true
  grep -q '^Source: https://' "$copyright" || case_fails_because "no Source: address"
  awk '/^Files: \*$/ { files = 1 } files && /^License:/ { print; exit }' "$copyright" |
    grep -qx 'License: Expat' || case_fails_because "Files: * is not License: Expat"
  # The stand-alone paragraph's text: LICENSE's from the permission on, each line indented by
  # a space and an empty one written " .", as the format wants.
  awk '/^License: Expat$/ { n++; next } n == 2 && /^ / { print } n == 2 && !/^ / { exit }' "$copyright" \
    >"$work/licence"
  sed -n '/^Permission/,$p' "$root/LICENSE" | sed -e 's/^$/./' -e 's/^/ /' | diff - "$work/licence" >"$work/diff" ||
    case_fails_because "its Expat text is not LICENSE's: $(head -3 "$work/diff" | tr '\n' ' ')"
  grep -q '^Copyright: 2026 the swarm developers$' "$copyright" ||
    case_fails_because "no Copyright: 2026 the swarm developers"
  case_end

  # dpkg-shlibdeps and dpkg-gencontrol read a source package's debian/control (and the latter
  # its changelog).
  mkdir -p "$work/shlibs/debian"
  printf 'Source: %s\nMaintainer: %s\n\nPackage: %s\nArchitecture: any\nDescription: -\n -\n' \
    "$name" "$(dpkg-deb -f "$deb" Maintainer)" "$name" >"$work/shlibs/debian/control"
  zcat "$changelog" >"$work/shlibs/debian/changelog"
  case_begin "Depends are dpkg-shlibdeps' for the program" \
    sh -c "cd '$work/shlibs' && dpkg-shlibdeps -O -e '$tree/usr/games/$name'"
  status_is 0
  found="$(sed -n 's/^shlibs:Depends=//p' "$work/out")"
  [[ -n "$found" && "$found" == "$(dpkg-deb -f "$deb" Depends)" ]] ||
    case_fails_because "Depends: $(dpkg-deb -f "$deb" Depends), dpkg-shlibdeps: $found"
  case_end

  # debsums and dpkg --verify check the installed files against the package's md5sums.
  dpkg-deb -e "$deb" "$work/control"
  case_begin "md5sums holds the right sum of every file, and of nothing else" \
    sh -c "cd '$tree' && md5sum --check --strict --quiet '$work/control/md5sums'"
  status_is 0
  diff <(cd "$tree" && find . -type f | sed 's|^\./||' | sort) <(awk '{ print $2 }' "$work/control/md5sums" | sort) \
    >"$work/diff" || case_fails_because "not every file: $(tr '\n' ' ' <"$work/diff")"
  case_end

  # What apt says the package takes on the disk, whatever file system it was built on.
  case_begin "Installed-Size is dpkg-gencontrol's count of its files" \
    sh -c "cd '$work/shlibs' && dpkg-gencontrol -p'$name' -P'$tree' -O"
  status_is 0
  counted="$(sed -n 's/^Installed-Size: //p' "$work/out")"
  [[ -n "$counted" && "$counted" == "$(dpkg-deb -f "$deb" Installed-Size)" ]] ||
    case_fails_because "Installed-Size: $(dpkg-deb -f "$deb" Installed-Size), dpkg-gencontrol: $counted"
  case_end
  ;;
icons)
  icons="${3:?usage: review_test.sh DEB icons ICON_DIR}"
  theme="$tree/usr/share/icons/hicolor"
  # compare's count of the pixels that differ (to standard error), or the error it says.
  differing() { compare -metric AE "$1" "$2" null: 2>&1; }
  case_begin "each PNG of the theme is its folder's size" true
  for png in "$theme"/*x*/apps/"$name".png; do
    size="$(basename "$(dirname "$(dirname "$png")")")"
    [[ "$(identify -format %wx%h "$png")" == "$size" ]] || case_fails_because "$size is $(identify -format %wx%h "$png")"
  done
  case_end

  # The 16 px icon is drawn for the pixel grid; the large drawing scaled down is a blur.
  rsvg-convert --width 16 --height 16 --output "$work/own.png" "$root/icon/swarm-16.svg"
  rsvg-convert --width 16 --height 16 --stylesheet "$root/icon/small.css" --output "$work/large.png" \
    "$root/icon/swarm.svg"
  case_begin "the 16 px icon is the 16 px drawing's" differing "$theme/16x16/apps/$name.png" "$work/own.png"
  [[ "$(cat "$work/out")" == 0 ]] || case_fails_because "$(cat "$work/out") of its pixels differ from icon/swarm-16.svg's"
  [[ "$(differing "$theme/16x16/apps/$name.png" "$work/large.png")" != 0 ]] ||
    case_fails_because "it is the large drawing's too: the test cannot tell them apart"
  case_end

  # A phone crops the maskable icons to its own shape: their corners are what it shows at the
  # edge, which must be the tile's cream, opaque; the others are transparent there.
  corner() { convert "$1" -crop 1x1+0+0 -depth 8 txt:- | sed -n 's/.* \(#[0-9A-F]\{6,8\}\) .*/\1/p'; }
  # The sketch's background, which the tile is.
  cream="$(sed -n 's/.*backgroundColor = 0x\([0-9A-Fa-f]\{6\}\);.*/\1/p' "$root/app/SwarmSettings.h")"
  case_begin "the maskable icons are opaque cream to their corners, the others transparent there" true
  for size in 192 512; do
    for png in "$icons/swarm-maskable-$size.png"; do
      [[ "$(identify -format %wx%h "$png")" == "${size}x$size" ]] || case_fails_because "$png is not $size px"
      [[ "$(corner "$png")" =~ ^#${cream^^}(FF)?$ ]] || case_fails_because "$(basename "$png")'s corner is $(corner "$png")"
    done
    [[ "$(corner "$icons/swarm-$size.png")" =~ ^#[0-9A-F]{6}00$ ]] ||
      case_fails_because "swarm-$size.png's corner is $(corner "$icons/swarm-$size.png"), not transparent"
  done
  case_end
  ;;
*)
  echo "review_test.sh: no review \"$review\"" >&2
  exit 2
  ;;
esac
finish
