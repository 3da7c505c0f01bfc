#!/usr/bin/env bash
# Renders vantrel.svg as the PNG icons that are installed beside it (48, 64 and 128 pixels).
# Run it after changing the drawing and commit the PNGs. Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 48 64 128; do
  rsvg-convert --width "$size" --height "$size" vantrel.svg --output "vantrel-$size.png"
done
