#!/usr/bin/env bash
# Sets everything up (scripts/setup.sh) and starts the program. Usage: scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ -x build/app/vantrel ]; then
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "There is no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set)." >&2
    echo "Start it from a desktop session, or under Xvfb: xvfb-run build/app/vantrel" >&2
    exit 1
  fi
  exec build/app/vantrel
fi
# Without the desktop program, collapse a sample drawing with the command-line tool.
out=$(mktemp -d)
sample=tests/data/corpus/bjnortier-dxf__threeDFaces.dxf
build/cli/dxfcollapse --verbose "$sample" "$out/threeDFaces Collapsed.dxf"
echo "Collapsed $sample into $out/threeDFaces Collapsed.dxf"
