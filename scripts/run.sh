#!/usr/bin/env bash
# Builds the app and runs the start scene: in a window when there is a display, headless otherwise.
# Extra arguments go to the app (try --help).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/build.sh" release vok
args=()
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
  export EGL_PLATFORM=${EGL_PLATFORM:-surfaceless}
  args+=(--headless)
fi
exec "$here/build/release/app/vok" "${args[@]}" "$@"
