#!/usr/bin/env bash
# Renders the movie and series browser's review shots (1920x1080 and compact in both languages: the first
# selection, a category with its grid, the grid scrolled, the order dialog, search results, the series, a
# failed part) to docs/vod/ under a virtual X server with Mesa, with the demo services' catalog and artwork.
# usage: scripts/shots/vod.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
cmake --build "$build" --target vod_shots -j4
mkdir -p "$here/docs/vod"
xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb "$build/tools/shots/vod_shots" "$here/docs/vod"
echo "wrote docs/vod/"
