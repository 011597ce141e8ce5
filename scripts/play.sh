#!/usr/bin/env bash
# Set-up, build, and start the game. Extra arguments go to the game.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
bash "$top/scripts/build.sh"
exec "${BUILD_DIR:-$top/build}/app/cargame/cargame" "$@"
