#!/usr/bin/env bash
# Renders the home screen's review shots (1920x1080 and compact in both languages, a featured movie with
# its details, the rows scrolled, an operator message) to docs/home/ under a virtual X server with Mesa,
# with the demo services' catalog and artwork.
# usage: scripts/shots/home.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
cmake --build "$build" --target home_shots -j4
mkdir -p "$here/docs/home"
xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb "$build/tools/shots/home_shots" "$here/docs/home"
echo "wrote docs/home/"
