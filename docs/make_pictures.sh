#!/usr/bin/env bash
# Draws the README's pictures from the test drawings, with the dxfcollapse given:
# - docs/mirrored-arc.svg: an arc drawn with the extrusion (0,0,-1) seen from above as it was,
#   after the plain collapse (--plain: mirrored across the Y axis) and after the collapse that
#   keeps shapes, the default (where it was), three panels side by side;
# - docs/tilted-circle.svg: a circle drawn in a tilted plane, with a LINE across it (a diameter,
#   in world coordinates), seen from above as it was, after the plain collapse and after
#   dxfcollapse, three panels.
# Run it again whenever what dxfcollapse writes for these entities changes.
#
# Usage: docs/make_pictures.sh DXFCOLLAPSE   (e.g. build/cli/dxfcollapse; needs python3-ezdxf)
set -euo pipefail
dxfcollapse=$1

root=$(cd "$(dirname "$0")/.." && pwd)
svg=(/usr/bin/python3 "$root/tests/shapes/plan_svg.py")
work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-pictures.XXXXXX")
trap 'rm -rf "$work"' EXIT

drawing=$root/tests/data/shapes/mirrored_arc.dxf
"$dxfcollapse" --plain "$drawing" "$work/plain.dxf"
"$dxfcollapse" "$drawing" "$work/kept.dxf"
"${svg[@]}" "$work/mirrored-arc.svg" \
  "$drawing=the drawing" "$work/plain.dxf=dxfcollapse --plain" "$work/kept.dxf=dxfcollapse"
mv "$work/mirrored-arc.svg" "$root/docs/mirrored-arc.svg"
echo "wrote docs/mirrored-arc.svg"

# status 4 while the circle cannot keep its plan view: the picture shows that too
drawing=$root/tests/data/shapes/tilted/tilted_circle_r2000.dxf
status=0
"$dxfcollapse" "$drawing" "$work/tilted.dxf" || status=$?
if ((status != 0 && status != 4)); then
  echo "dxfcollapse ended with status $status on $drawing" >&2
  exit 1
fi
"$dxfcollapse" --plain "$drawing" "$work/tilted-plain.dxf"
"${svg[@]}" "$work/tilted-circle.svg" "$drawing=the drawing" \
  "$work/tilted-plain.dxf=dxfcollapse --plain" "$work/tilted.dxf=dxfcollapse"
mv "$work/tilted-circle.svg" "$root/docs/tilted-circle.svg"
echo "wrote docs/tilted-circle.svg (dxfcollapse ended with status $status)"
