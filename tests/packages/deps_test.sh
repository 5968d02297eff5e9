#!/usr/bin/env bash
# deps_test.sh: what scripts/deps.sh, and the README's two commands through it, do where the
# packages cannot be installed, and where there is no dpkg. Each case runs them with a PATH of
# its own (commands left out, or stand-ins for dpkg-query and apt-get); none installs anything.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=tests/packages/cases.sh
source "$here/cases.sh"

# commands DIR NAME...: DIR gets a link to every command on PATH (the first of each name)
# except the named ones.
commands() {
  local dir="$1" d name
  shift
  mkdir -p "$dir"
  IFS=: read -ra dirs <<<"$PATH"
  for d in "${dirs[@]}"; do
    [[ -d "$d" ]] && ln -s -t "$dir" "$d"/* 2>/dev/null
  done
  for name in "$@"; do rm -f "$dir/$name"; done
}

# stand_in DIR NAME: DIR/NAME becomes the script on standard input, in place of the link (never
# written through it, which would overwrite the real command).
stand_in() {
  rm -f "$1/$2"
  cat >"$1/$2"
  chmod +x "$1/$2"
}

# A dpkg that has never heard of libxrandr-dev: asked about it, it says nothing.
without_xrandr() {
  stand_in "$1" dpkg-query <<EOF
#!/usr/bin/env bash
args=()
for a in "\$@"; do [[ "\$a" == libxrandr-dev ]] || args+=("\$a"); done
exec $(command -v dpkg-query) "\${args[@]}"
EOF
}

# An apt-get that records how it was called and fails as it does without a network.
failing_apt() {
  stand_in "$1" apt-get <<EOF
#!/bin/sh
echo "\$*" >>"$work/apt.log"
exit 100
EOF
}

# A script that did not stop would go on to build and run: no display for it, no build of
# anyone's in its way, and a time limit.
# shellcheck disable=SC2317 # called through case_begin
stopping() { timeout 120 env -u DISPLAY SWARM_TEST_BUILD_DIR="$work/never-built" "$@"; }

# What a script that cannot install libxrandr-dev must do: stop, and say so in one line.
stopped_naming_xrandr() {
  status_is 1
  stderr_lines 1
  stderr_has "^swarm needs these Debian packages, which are missing: libxrandr-dev \\($1\\)"
}

commands "$work/no-apt" apt-get apt sudo
without_xrandr "$work/no-apt"
for script in scripts/deps.sh scripts/run.sh scripts/test.sh; do
  case_begin "$script without apt-get names the missing package in one line and stops" \
    stopping PATH="$work/no-apt" "$root/$script"
  stopped_naming_xrandr "apt-get is not available"
  stdout_is ""
  case_end
done

commands "$work/apt-fails" apt-get apt sudo
without_xrandr "$work/apt-fails"
failing_apt "$work/apt-fails"
rm -f "$work/apt.log"
case_begin "deps.sh with a failing apt-get names the missing package in one line and stops" \
  env PATH="$work/apt-fails" "$root/scripts/deps.sh" test
stopped_naming_xrandr "apt-get could not install them"
stdout_is "Installing: libxrandr-dev"
grep -q -- '^install .*--no-install-recommends libxrandr-dev$' "$work/apt.log" ||
  case_fails_because "apt-get was not asked to install libxrandr-dev alone"
case_end

if setpriv --reuid=nobody --regid=nogroup --clear-groups test -x "$root/scripts/deps.sh" 2>/dev/null; then
  case_begin "deps.sh as another user without sudo names the missing package in one line and stops" \
    setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env PATH="$work/apt-fails" "$root/scripts/deps.sh" test
  stopped_naming_xrandr "not root, and sudo is not available"
  case_end
else
  case_skip "deps.sh as another user: nobody cannot run $root/scripts/deps.sh"
fi

# Another distribution: no dpkg and no apt-get, and what the build needs found by its files.
commands "$work/no-dpkg" apt-get apt sudo dpkg dpkg-query
failing_apt "$work/no-dpkg"
rm -f "$work/apt.log"
case_begin "deps.sh without dpkg, with every file there, asks for nothing" \
  env PATH="$work/no-dpkg" "$root/scripts/deps.sh" test
status_is 0
stderr_lines 0
stdout_is ""
[[ ! -e "$work/apt.log" ]] || case_fails_because "apt-get was called: $(cat "$work/apt.log")"
case_end

# The same with Xrandr.h hidden, in a mount namespace of the case's own.
mkdir -p "$work/empty"
# shellcheck disable=SC2016 # for the inner shell to expand
hidden=(unshare --mount bash -c 'mount --bind "$0" /usr/include/X11/extensions && exec "$@"' "$work/empty")
commands "$work/elsewhere" apt-get apt sudo dpkg dpkg-query
if "${hidden[@]}" test ! -e /usr/include/X11/extensions/Xrandr.h 2>/dev/null; then
  for script in scripts/deps.sh scripts/run.sh; do
    case_begin "$script without dpkg and without Xrandr.h names libxrandr-dev in one line and stops" \
      stopping "${hidden[@]}" env PATH="$work/elsewhere" "$root/$script"
    stopped_naming_xrandr "apt-get is not available"
    stdout_is ""
    case_end
  done
else
  case_skip "no dpkg and no Xrandr.h: no mount namespace here to hide it in"
fi

finish
