#!/usr/bin/env bash
# Builds everything and runs every test: the release build, then the sanitizer build of the
# tests labelled "asan" (the binding and memory-sensitive ones). When CI is set (as CI services do),
# compiler warnings are errors (VOK_WERROR=ON); VOK_WERROR=ON or OFF in the environment decides by hand.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export EGL_PLATFORM=${EGL_PLATFORM:-surfaceless}
if [[ -n "${CI:-}" ]]; then
  export VOK_WERROR=${VOK_WERROR:-ON}
fi

"$here/scripts/build.sh" release
ctest --preset release -j "$(nproc)"

"$here/scripts/build.sh" asan
ASAN_OPTIONS=detect_leaks=1 ctest --preset asan -L asan -j "$(nproc)"
