#!/usr/bin/env bash
# Renders the review pictures of the content cards, the PIN dialog, the history panel, the next-episode
# card and the update prompt (with a fake offer) in both languages into docs/cards/, under a virtual X server with Mesa.
# usage: scripts/shots/cards.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
cmake --build "$build" --target cards_shots -j3
mkdir -p "$here/docs/cards"
xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb "$build/tools/shots/cards_shots" "$here/docs/cards"
