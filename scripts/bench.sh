#!/usr/bin/env bash
# Builds the release preset and runs every benchmark (or those whose binary name matches $1).
# Each benchmark runs its baseline in the same process, so ratios are comparable run to run.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/build.sh" release
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} EGL_PLATFORM=${EGL_PLATFORM:-surfaceless} VOK_LOG_QUIET=1
# Every program the benchmark folders build, whatever its name (CMake's own helpers excluded).
for b in $(find "$here/build/release/bench" -type f -executable -not -path '*/CMakeFiles/*' | sort); do
  [[ -n "${1:-}" && "$(basename "$b")" != *"$1"* ]] && continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
