#!/usr/bin/env bash
# Renders the boot, sign-in and issue screens at 1920x1080, 1280x720 and in a compact 560x840 window
# (Portuguese), and at 1920x1080 and compact in English, into docs/screens/, under a virtual X server
# with Mesa as on a desktop.
# usage: scripts/shots/entry.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
cmake --build "$build" --target render_screens -j3
mkdir -p "$here/docs/screens"
xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb TAVLO_REDUCED_MOTION=1 \
  "$build/tests/ui/root/render_screens" "$here/docs/screens"
