#!/usr/bin/env bash
# Builds the game, packs the content, starts the local dev server (game server and content server)
# on a free loopback port, and runs the game against it: in a window when there is a display,
# headless otherwise. Both stop when the game ends. Extra arguments go to the game (try --help).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${VOK_BUILD_DIR:-$here/build/release}"
[[ -n "${VOK_BUILD_DIR:-}" ]] || "$here/scripts/build.sh" release vok vok-devserver vok-pack vok_host_jar

# VOK_CONTENT_DIR: where the content is packed (default: the build tree's), for runs side by side.
content="${VOK_CONTENT_DIR:-$build/content}"
# The content server's folder is <env>/<app version>: "1.0" is the simulated host's version, "1.0.0"
# the one the desktop test host lists (game/host/device_info.json).
for version in 1.0 1.0.0; do
  "$build/tools/pack/vok-pack" --out "$content" --env test --version "$version" >/dev/null
done

log=$(mktemp)
"$build/tools/devserver/vok-devserver" --port 0 --data "$here/game/server" --content "$content" >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -f "$log"' EXIT
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log" | head -n1)
  [[ -n "$port" ]] && break
  kill -0 "$server" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.05
done
[[ -n "$port" ]] || { echo "run: the dev server did not start" >&2; cat "$log" >&2; exit 1; }
echo "run: dev server on 127.0.0.1:$port"

args=(--config "$here/config/vok.toml"
      --server "http://127.0.0.1:$port/vantigo"
      --content-base "http://127.0.0.1:$port/content/"
      --catalog-key-file "$content/test/1_0/catalog.pub")
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
  export EGL_PLATFORM=${EGL_PLATFORM:-surfaceless}
  args+=(--headless)
fi
export VOK_HOST_JAR="$build/host/java/vok-host.jar"
cd "$here"
"$build/app/vok" "${args[@]}" "$@"
