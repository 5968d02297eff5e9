#!/usr/bin/env bash
# web_link.sh DEPFILE COMMAND...: runs the link COMMAND (emcc) with wasm-ld naming every file
# it reads, and writes those to DEPFILE in make's syntax, as GNU ld and lld write link.d on
# the desktop: the package check in tests/packages reads it. wasm-ld has no --dependency-file.
set -euo pipefail
depfile="$1"
shift
trace="$depfile.trace"
status=0
"$@" -Wl,--trace >"$trace" || status=$?
# "/path/libc.a(printf.o)" is a member of an archive: the archive is what was read. Lines that
# name no file are emcc's own output, passed on.
declare -A inputs=()
while IFS= read -r line; do
  file="${line%%(*}"
  if [[ -e "$file" ]]; then inputs[$file]=1; else echo "$line"; fi
done <"$trace"
if ((status == 0 && ${#inputs[@]} == 0)); then
  echo "web_link.sh: wasm-ld named no file it read (no --trace?)" >&2
  status=1
fi
{
  echo "link:"
  printf ' %s\n' "${!inputs[@]}" | sort
} >"$depfile"
rm -f "$trace"
exit "$status"
