#!/usr/bin/env bash
# Builds the web version in build-web/ (Emscripten, Release) and serves its site, the folder
# build-web/site/ that any static host can serve as it is, on 127.0.0.1: port 8000, or the
# next free one when that is taken (SWARM_WEB_PORT picks another start). Prints the address of
# its index.html; Ctrl-C stops the server.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SWARM_WEB_BUILD_DIR:-$root/build-web}"
"$root/scripts/deps.sh" web

# SWARM_WEB_APP named, so that a build folder configured before it was on follows too.
emcmake cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSWARM_WEB_APP=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

# The page, its program, its manifest, its service worker and its pictures.
folder="$build/site"

echo "Serving $folder"
python3 - "$folder" "${SWARM_WEB_PORT:-8000}" <<'PY'
import functools, http.server, sys

folder, first = sys.argv[1], int(sys.argv[2])
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
# Without this type the browser compiles the WebAssembly only after the whole download.
http.server.SimpleHTTPRequestHandler.extensions_map[".wasm"] = "application/wasm"
http.server.SimpleHTTPRequestHandler.extensions_map[".webmanifest"] = "application/manifest+json"
for port in range(first, first + 100):
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        break
    except OSError:
        continue
else:
    sys.exit(f"web.sh: no free port from {first} to {first + 99} on 127.0.0.1")
print(f"Open http://127.0.0.1:{port}/index.html  (Ctrl-C stops the server)", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
PY
