#!/usr/bin/env bash
# Renders the programme guide's review shots (both languages, a past programme, no archive, compact, a
# guide that could not load) to docs/epg/ under a virtual X server with Mesa.
# usage: scripts/shots/epg.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
cmake --build "$build" --target epg_shots -j3
mkdir -p "$here/docs/epg"
xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb "$build/tools/shots/epg_shots" "$here/docs/epg"
echo "wrote docs/epg/"
