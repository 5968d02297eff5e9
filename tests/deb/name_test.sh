#!/usr/bin/env bash
# name_test.sh NAME: no Debian package but ours is called NAME or provides it, so that apt never
# replaces ours with another, and so no package of the archive is likely to install a command
# of that name: asked of apt's lists of the archive (apt-cache), which must know Debian's swarm,
# the amplicon clustering tool whose name we could not take. On this machine no other package's
# file is /usr/games/NAME or /usr/bin/NAME.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/packages/cases.sh
source "$here/../packages/cases.sh"
name="${1:?usage: name_test.sh NAME}"

# The archives that offer a package (not dpkg's status file, which lists what is installed,
# ours included when it is).
offered() { apt-cache policy "$1" | awk '/^ +[0-9]+ / && $2 != "/var/lib/dpkg/status" { print }'; }

case_begin "apt's lists know Debian's swarm, the name that was taken" offered swarm
status_is 0
[[ -s "$work/out" ]] || case_fails_because "no archive offers swarm: apt's lists are missing (apt-get update)"
case_end

case_begin "no archive offers a package called $name" offered "$name"
status_is 0
[[ -s "$work/out" ]] && case_fails_because "an archive offers $name"
case_end

case_begin "no package provides $name" apt-cache showpkg "$name"
sed -n '/^Reverse Provides:/,$p' "$work/out" | sed 1d | grep -v "^$name " | grep -q . &&
  case_fails_because "another package provides $name"
case_end

case_begin "no other installed package owns /usr/games/$name or /usr/bin/$name" \
  dpkg-query -S "/usr/games/$name" "/usr/bin/$name"
grep -v "^$name: " "$work/out" | grep -q . && case_fails_because "another package owns it"
case_end
finish
