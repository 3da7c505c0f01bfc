#!/usr/bin/env bash
# Draws docs/mirrored-arc.svg for the README: an arc drawn with the extrusion (0,0,-1) seen from
# above as it was, after the plain collapse (--plain: mirrored across the Y axis) and after the
# collapse that keeps shapes, the default (where it was), three panels side by side.
#
# Usage: docs/make_pictures.sh DXFCOLLAPSE   (e.g. build/cli/dxfcollapse; needs python3-ezdxf)
set -euo pipefail
dxfcollapse=$1

root=$(cd "$(dirname "$0")/.." && pwd)
drawing=$root/tests/data/shapes/mirrored_arc.dxf
work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-pictures.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$dxfcollapse" --plain "$drawing" "$work/plain.dxf"
"$dxfcollapse" "$drawing" "$work/kept.dxf"
/usr/bin/python3 "$root/tests/shapes/plan_svg.py" "$work/mirrored-arc.svg" \
  "$drawing=the drawing" "$work/plain.dxf=dxfcollapse --plain" "$work/kept.dxf=dxfcollapse"
mv "$work/mirrored-arc.svg" "$root/docs/mirrored-arc.svg"
echo "wrote docs/mirrored-arc.svg"
