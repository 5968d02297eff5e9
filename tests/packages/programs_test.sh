#!/usr/bin/env bash
# programs_test.sh: tests/programs.txt names every program that the tests start. The tests
# start programs through a few calls (std::system, popen behind run, runOnDisplay and
# commandOutput, the Wine slot's quiet, spawn, execlp, execFileSync, a SwarmRun's command
# vector); the first word of the command each is given as a literal is the program. A program
# looked up by name (command -v) is about to be started too, as puppeteer starts Chromium.
# Shell builtins and programs of essential packages need no line.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=tests/packages/cases.sh
source "$here/cases.sh"

# started DIR: the first word of every command literal that a call in DIR's sources starts.
# shellcheck disable=SC2317 # called through case_begin
started() {
  {
    grep -rhoE --include='*.cpp' --include='*.h' --include='*.mjs' \
      '(system|run|runOnDisplay\([^,()]*(\(\))?,|commandOutput|quiet\([^,()]*,[^,()]*,|spawn|execlp|execFileSync|vector<std::string>)[[:space:]]*\(*\{?[[:space:]]*["'"'"'][A-Za-z][A-Za-z0-9_.+-]*' \
      "$1" | sed -E "s/.*[\"']//"
    grep -rhoE --include='*.cpp' --include='*.h' --include='*.mjs' \
      'command -v [A-Za-z][A-Za-z0-9_.+-]*' "$1" | sed -E 's/.* //'
  } | sort -u
}

# essential PATH: whether an essential package owns the file, under any of its names (through
# its links, and across the /usr merge).
# shellcheck disable=SC2317
essential() {
  local file name package
  for file in "$1" "$(realpath -e -- "$1")"; do
    for name in "$file" "${file#/usr}" "/usr$file"; do
      package="$(dpkg-query -S -- "$name" 2>/dev/null | grep -v '^diversion' | sed -n '1s/:.*//p')"
      if [[ -n "$package" ]]; then
        [[ "$(dpkg-query -W -f='${Essential}' "${package%%,*}" 2>/dev/null)" == yes ]]
        return
      fi
    done
  done
  return 1
}

# unlisted DIR LIST: the programs started in DIR that LIST names in no group.
# shellcheck disable=SC2317
unlisted() {
  local word path
  while read -r word; do
    [[ "$(type -t -- "$word")" == builtin || "$(type -t -- "$word")" == keyword ]] && continue
    path="$(type -P -- "$word")" || continue # a word that names no program
    essential "$path" && continue
    sed 's/#.*//' "$2" | awk -v p="$word" '$2 == p { found = 1 } END { exit !found }' ||
      echo "$word"
  done < <(started "$1")
}

case_begin "the tests start programs, and the scan finds them" started "$root/tests"
grep -qx xdotool "$work/out" || case_fails_because "xdotool not found in the tests"
grep -qx Xvfb "$work/out" || case_fails_because "Xvfb not found in the tests"
case_end

case_begin "tests/programs.txt names every program the tests start" \
  unlisted "$root/tests" "$root/tests/programs.txt"
[[ -s "$work/out" ]] && case_fails_because "not in tests/programs.txt: $(tr '\n' ' ' <"$work/out")"
case_end

# Each program that the list says a test source starts is among those the scan finds there, so
# that the check above would name it were it taken out of the list: the scan sees every way
# the tests start it. (The scan once; the check's own work per program is the case above.)
started "$root/tests" >"$work/started"
while read -r program; do
  case_begin "$program, taken out of tests/programs.txt, would be named" true
  grep -qx -- "$program" "$work/started" ||
    case_fails_because "the scan does not see the tests start $program"
  case_end
done < <(grep -E '#.*tests/[^ ,()]*\.(cpp|h|mjs)' "$root/tests/programs.txt" | awk '{ print $2 }')

# A new call to a program that the list lacks is named; sh (essential) and command (a builtin)
# are not.
mkdir -p "$work/tests"
cat >"$work/tests/new_test.cpp" <<'EOF'
    server.run("xwininfo -id " + id);
    std::system("command -v xdotool >/dev/null");
    execFileSync('sh', ['-c', 'true']);
EOF
grep -v xwininfo "$root/tests/programs.txt" >"$work/programs"
case_begin "a program started but not listed is named" unlisted "$work/tests" "$work/programs"
stdout_is xwininfo
case_end

finish
