#!/usr/bin/env bash
# Configures and builds one preset (default: release). Usage: scripts/build.sh [preset] [targets...]
# VOK_WERROR=ON|OFF in the environment sets the CMake option of that name (warnings as errors).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
preset=${1:-release}
shift || true
"$here/scripts/setup.sh"
cd "$here"
options=()
[[ -n "${VOK_WERROR:-}" ]] && options+=("-DVOK_WERROR=$VOK_WERROR")
if [[ ! -f "build/$preset/build.ninja" || ${#options[@]} -gt 0 ]]; then
  cmake --preset "$preset" "${options[@]}" >/dev/null
fi
jobs=$(nproc)
if [[ $# -gt 0 ]]; then
  cmake --build --preset "$preset" -j "$jobs" --target "$@"
else
  cmake --build --preset "$preset" -j "$jobs"
fi
