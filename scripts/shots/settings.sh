#!/usr/bin/env bash
# Renders the settings screen's review shots (every panel in both languages, the compact layout, the
# confirmation, the password question of the PIN reset, an account failure message) to docs/settings/
# under a virtual X server with Mesa.
# usage: scripts/shots/settings.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
cmake --build "$build" --target settings_shots -j3
mkdir -p "$here/docs/settings"
xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb TAVLO_REDUCED_MOTION=1 \
  "$build/tools/shots/settings_shots" "$here/docs/settings"
echo "wrote docs/settings/"
