#!/usr/bin/env bash
# changelog_test.sh: cmake/changelog.cmake reads a changelog as dpkg-parsechangelog does: for
# each entry the version, the day as its trailer writes it and the time in seconds since 1970
# (which dates every file of a release), over a table of dates that a calendar gets wrong
# first (January, December, a leap day, a century that is no leap year, zones either side of
# UTC that move the day); and its items become AppStream releases, escaped and whole. And
# SOURCE_DATE_EPOCH, where the caller sets it, dates the release instead, as a packager wants
# (a configure of its own, the tests and benchmarks left out).
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=tests/packages/cases.sh
source "$here/../packages/cases.sh"

# version|date (read by date -d)|zone of the trailer
dates=(
  "@PROJECT_VERSION@|2029-01-01 00:00:00|+0000"
  "0.9.0|2028-02-29 23:59:59|-0530"
  "0.8.0|2100-03-01 12:00:00|+0100"
  "0.7.0|2026-12-31 23:30:00|+1400"
  "0.6.0|1980-01-02 08:09:10|-1200"
  "0.5.0|2025-07-15 00:00:01|+0000"
  "0.4.0|2024-10-09 09:08:07|+0900"
  "0.3.0|2023-11-08 17:45:00|-0800"
)
changelog="$work/changelog"
first=true
for row in "${dates[@]}"; do
  IFS='|' read -r version day zone <<<"$row"
  # The day's time in the trailer's own zone, with the weekday dpkg-parsechangelog checks (a
  # POSIX zone counts the other way: UTC+1 is "XXX-01:00").
  posix="+"
  [[ "${zone:0:1}" == "+" ]] && posix="-"
  trailer="$(LC_ALL=C TZ="XXX$posix${zone:1:2}:${zone:3:2}" date -d "$day" '+%a, %d %b %Y %H:%M:%S') $zone"
  {
    echo "swarm-toy ($version) unstable; urgency=medium"
    echo
    if $first; then
      echo "  * An item; with a semicolon, & an ampersand and <b>."
      echo "  * Another item, continued"
      echo "    on its second line."
      first=false
    else
      echo "  * The one item of $version."
    fi
    echo
    echo " -- A Maintainer <a@example.org>  $trailer"
    echo
  } >>"$changelog"
done

sed 's/@PROJECT_VERSION@/1.2.3/' "$changelog" >"$work/expanded"
case_begin "dpkg-parsechangelog reads the table's changelog" \
  dpkg-parsechangelog -l "$work/expanded" --all --format rfc822
status_is 0
[[ -s "$work/err" ]] && case_fails_because "it warned"
awk '/^Version: / { v = $2 } /^Timestamp: / { t = $2 } /^Date: / { print v, $3, $4, $5, t }' \
  "$work/out" | while read -r v d m y t; do echo "$v $(date -u -d "$d $m $y" +%F) $t"; done >"$work/wanted"
(($(wc -l <"$work/wanted") == ${#dates[@]})) || case_fails_because "not ${#dates[@]} entries"
case_end

case_begin "each entry's version, day and time are dpkg-parsechangelog's" \
  cmake -DCHANGELOG="$changelog" -DVERSION=1.2.3 -P "$root/cmake/changelog.cmake"
status_is 0
cp "$work/err" "$work/printed"
grep -E '^[^ ]+ [0-9]{4}-[0-9]{2}-[0-9]{2} -?[0-9]+$' "$work/printed" >"$work/read"
diff "$work/wanted" "$work/read" >"$work/diff" ||
  case_fails_because "dpkg-parsechangelog < > changelog.cmake: $(tr '\n' ' ' <"$work/diff")"
case_end

case_begin "its releases are AppStream's, newest first, each item escaped and whole" true
{
  echo "<releases>"
  grep -Ev '^[^ ]+ [0-9]{4}-[0-9]{2}-[0-9]{2} -?[0-9]+$' "$work/printed"
  echo "</releases>"
} >"$work/releases.xml"
xmllint --noout "$work/releases.xml" 2>"$work/xmllint" ||
  case_fails_because "not well-formed: $(head -1 "$work/xmllint")"
[[ "$(grep -o '<release version="[^"]*"' "$work/releases.xml" | cut -d'"' -f2 | tr '\n' ' ')" == \
  "1.2.3 0.9.0 0.8.0 0.7.0 0.6.0 0.5.0 0.4.0 0.3.0 " ]] || case_fails_because "not the eight versions in order"
grep -qF '<li>An item; with a semicolon, &amp; an ampersand and &lt;b&gt;.</li>' "$work/releases.xml" ||
  case_fails_because "the first item is not there, escaped and whole"
grep -qF '<li>Another item, continued on its second line.</li>' "$work/releases.xml" ||
  case_fails_because "the continued item is not one line"
grep -qF '<p>The one item of 0.9.0.</p>' "$work/releases.xml" ||
  case_fails_because "an entry of one item is not a paragraph"
case_end
# value|the configure's status|what the build dates the release by
while IFS='|' read -r value wanted dated; do
  case_begin "configured with SOURCE_DATE_EPOCH=$value" \
    env SOURCE_DATE_EPOCH="$value" cmake -S "$root" -B "$work/configured-$wanted" \
    -DSWARM_BUILD_TESTS=OFF -DSWARM_BUILD_BENCH=OFF
  status_is "$wanted"
  if ((wanted == 0)); then
    found="$(sed -n 's/^SWARM_SOURCE_DATE_EPOCH:INTERNAL=//p' "$work/configured-0/CMakeCache.txt")"
    [[ "$found" == "$dated" ]] || case_fails_because "the release is dated $found, not $dated"
  else
    stderr_has "SOURCE_DATE_EPOCH is a number of seconds"
  fi
  case_end
done <<'EOF'
1700000000|0|1700000000
tomorrow|1|
EOF
finish
