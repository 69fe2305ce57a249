#!/usr/bin/env bash
# Renders the search screen's review shots (1920x1080 and compact in both languages: the hint, the three
# rows of results, the movies row focused, nothing found) to docs/search/ under a virtual X server with
# Mesa, with the demo services' catalog and artwork.
# usage: scripts/shots/search.sh [build-dir] [query]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
cmake --build "$build" --target search_shots -j4
mkdir -p "$here/docs/search"
xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb "$build/tools/shots/search_shots" "$here/docs/search" ${2:+"$2"}
echo "wrote docs/search/"
