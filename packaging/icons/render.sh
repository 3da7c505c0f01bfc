#!/usr/bin/env bash
# Renders vantrel.svg as the PNG icons made from it: 48, 64 and 128 pixels, installed beside it on
# Linux, and 16, 24, 32, 48 and 256 pixels, which win32/make_icon.py packs into the Windows
# program's icon. Run it after changing the drawing and commit the PNGs. Needs rsvg-convert
# (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" vantrel.svg --output "vantrel-$size.png"
done
