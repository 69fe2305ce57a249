#!/usr/bin/env bash
# Renders the live screen's review shots (browser in both languages and compact, the full-screen overlay,
# the resolution dialog) to docs/live/ under a virtual X server with Mesa.
# usage: scripts/shots/live.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
cmake --build "$build" --target live_shots -j4
mkdir -p "$here/docs/live"
xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb "$build/tools/shots/live_shots" "$here/docs/live"
echo "wrote docs/live/"
