#!/usr/bin/env bash
# Builds everything and runs every test: the release build, then the sanitizer build of the
# tests labelled "asan" (the binding and memory-sensitive ones).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export EGL_PLATFORM=${EGL_PLATFORM:-surfaceless}

"$here/scripts/build.sh" release
ctest --preset release -j "$(nproc)"

"$here/scripts/build.sh" asan
ASAN_OPTIONS=detect_leaks=1 ctest --preset asan -L asan -j "$(nproc)"
