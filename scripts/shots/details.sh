#!/usr/bin/env bash
# Renders the details pages' review shots (a movie and a series, tall and short, scrolled, loading and
# failed, in both languages) to docs/details/ under a virtual X server with Mesa, with the demo services'
# catalog, artwork and details.
# usage: scripts/shots/details.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
cmake --build "$build" --target details_shots -j4
mkdir -p "$here/docs/details"
xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb "$build/tools/shots/details_shots" "$here/docs/details"
echo "wrote docs/details/"
