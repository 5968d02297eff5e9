# shellcheck shell=bash
# Sourced by the shell tests here: each case runs one command, then states what it expects of
# its status and output; finish exits 1 when any case failed.
work="$(mktemp -d)"
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
failures=0

# case_begin NAME COMMAND...: runs COMMAND with no input, keeping its status and output.
case_begin() {
  case_name="$1"
  shift
  case_why=()
  status=0
  "$@" </dev/null >"$work/out" 2>"$work/err" || status=$?
}
case_fails_because() { case_why+=("$1"); }
status_is() { ((status == $1)) || case_fails_because "status $status, not $1"; }
stderr_has() {
  grep -Eq -- "$1" "$work/err" || case_fails_because "no line of standard error matches /$1/"
}
stderr_lines() {
  local n
  n=$(wc -l <"$work/err")
  ((n == $1)) || case_fails_because "$n lines of standard error, not $1"
}
stdout_is() {
  [[ "$(cat "$work/out")" == "$1" ]] || case_fails_because "standard output is not \"$1\""
}
case_end() {
  if ((${#case_why[@]} == 0)); then
    echo "ok: $case_name"
  else
    echo "FAILED: $case_name: $(IFS=';'; echo "${case_why[*]}")"
    sed 's/^/  | /' "$work/out" "$work/err"
    failures=$((failures + 1))
  fi
}
case_skip() { echo "skipped: $1"; }
finish() { exit $((failures > 0)); }
