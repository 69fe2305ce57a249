#!/usr/bin/env bash
# Renders the player screen's screenshots (playing, the controls, the track sheet, the failure view, in
# English and Portuguese) to docs/player/ under a virtual X server, over real libmpv and ffmpeg clips.
# usage: scripts/shots/player.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
cmake --build "$build" --target player_shots -j4
mkdir -p "$here/docs/player"
xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb "$build/tools/shots/player_shots" "$here/docs/player"
