# Sourced: ensure_display starts Xvfb on a free display number when DISPLAY is unset and
# stops it when the calling shell exits.
ensure_display() {
  if [[ -n "${DISPLAY:-}" ]]; then return 0; fi
  local n
  for n in $(seq 90 140); do
    if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then break; fi
  done
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp +extension GLX +render -noreset >/tmp/xvfb-$n.log 2>&1 &
  XVFB_PID=$!
  trap 'kill $XVFB_PID 2>/dev/null || true' EXIT
  export DISPLAY=":$n"
  local i
  for i in $(seq 1 100); do
    if xdpyinfo >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  echo "Xvfb did not start on :$n (see /tmp/xvfb-$n.log)" >&2
  return 1
}
