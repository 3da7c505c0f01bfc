#!/usr/bin/env bash
# Collapses a generated drawing of 2 GiB while the tool may use no more than 512 MiB of address
# space, and checks the output of the plain rule (--plain) byte for byte against the awk
# reference. The drawing is larger
# than all the memory the tool may have: it converts only if memory does not grow with it. Then
# the same for the drawing's binary form (1.3 GB): its collapse must equal the binary form of the
# checked ASCII output, since both only turn the same values into 0 and 1.
#
# Usage: collapse_2gib.sh DXF_GENERATOR DXFCOLLAPSE REFERENCE_AWK DXF_TO_BINARY
# Needs about 6 GiB in ${TMPDIR:-/tmp} and a few minutes.
set -euo pipefail
generator=$1 dxfcollapse=$2 reference=$3 to_binary=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-large.XXXXXX")
trap 'rm -rf "$work"' EXIT

# collapse_limited INPUT OUTPUT: the tool under the limit.
collapse_limited() {
  (
    ulimit -v $((512 << 10))  # KiB
    "$dxfcollapse" --plain "$1" "$2"
  )
}

"$generator" 2G "$work/drawing.dxf" >"$work/drawing.info"
size=$(stat -c %s "$work/drawing.dxf")
echo "drawing: $size bytes"
(( size >= 2 << 30 )) || { echo "the generator wrote less than 2 GiB" >&2; exit 1; }

collapse_limited "$work/drawing.dxf" "$work/collapsed.dxf"
echo "collapsed: $(stat -c %s "$work/collapsed.dxf") bytes"

expected=$(LC_ALL=C awk -f "$reference" "$work/drawing.dxf" | sha256sum)
actual=$(sha256sum <"$work/collapsed.dxf")
if [[ $actual != "$expected" ]]; then
  echo "the output differs from the awk reference (sha256 $actual, expected $expected)" >&2
  exit 1
fi
echo "the output equals the awk reference byte for byte"

"$to_binary" "$work/drawing.dxf" "$work/drawing.bin.dxf" >/dev/null
rm "$work/drawing.dxf"
echo "binary drawing: $(stat -c %s "$work/drawing.bin.dxf") bytes"
collapse_limited "$work/drawing.bin.dxf" "$work/collapsed.bin.dxf"
"$to_binary" "$work/collapsed.dxf" "$work/expected.bin.dxf" >/dev/null
if ! cmp -s "$work/collapsed.bin.dxf" "$work/expected.bin.dxf"; then
  echo "the binary drawing's output differs from the binary form of the checked output" >&2
  exit 1
fi
echo "the binary drawing's output equals the binary form of the checked output byte for byte"
