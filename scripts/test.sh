#!/usr/bin/env bash
# Set-up, build, and run every test. Rendered tests draw with Mesa's software
# OpenGL under a virtual display, so no screen or graphics card is needed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
bash "$top/scripts/setup.sh"
bash "$top/scripts/build.sh"
export LIBGL_ALWAYS_SOFTWARE=1
cd "$build"
# The default run leaves out the real-time runs (label "load"); `scripts/test.sh -L load` runs them.
if [ $# -eq 0 ]; then set -- -LE load; fi
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  exec xvfb-run -a -s "-screen 0 1280x720x24" ctest --output-on-failure -j"$(nproc)" "$@"
fi
exec ctest --output-on-failure -j"$(nproc)" "$@"
