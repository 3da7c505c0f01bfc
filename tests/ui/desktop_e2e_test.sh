#!/usr/bin/env bash
# End to end, as a user works: starts the real program in an X server (Xvfb with openbox), types
# the two file names, clicks "Collapse" on a drawing with a tilted MTEXT, which cannot keep its
# shape, checks the new drawing, the warning box that follows "Finished" and that the program
# still runs, presses Enter, which repeats "Collapse" (refused now), then clicks "Close" and
# checks the exit code 0; a second copy, started with a drawing's name as "Open with" starts it,
# collapses a mirrored circle, kept, into the proposed name at the first click on "Collapse",
# shows no box, and is closed with Alt+F4.
# Usage: desktop_e2e_test.sh <path to vantrel>
set -uo pipefail
program=$(realpath "${1:?usage: desktop_e2e_test.sh <path to vantrel>}")
source "$(dirname "$0")/x_session.sh"

work=$(mktemp -d)
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  stop_x_session
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

start_x_session || fail "no X server to run the program in"

# A 3D line and an MTEXT with thickness and a tilted extrusion, which cannot keep its shape: the
# output keeps every line but the values of the Z, thickness and extrusion codes, and ends every
# line with CR LF.
printf '%s\n' 0 SECTION 2 ENTITIES 0 LINE 8 0 10 1.5 20 2.5 30 3.5 11 4.0 21 5.0 31 6.0 \
  0 MTEXT 8 0 39 2.0 10 1.0 20 1.0 30 7.25 40 3.0 210 0.5 220 0.5 230 0.7 0 ENDSEC 0 EOF \
  >"$work/part.dxf"
printf '%s\r\n' 0 SECTION 2 ENTITIES 0 LINE 8 0 10 1.5 20 2.5 30 0.0 11 4.0 21 5.0 31 0.0 \
  0 MTEXT 8 0 39 0.0 10 1.0 20 1.0 30 0.0 40 3.0 210 0.0 220 0.0 230 1.0 0 ENDSEC 0 EOF \
  >"$work/expected.dxf"
output="$work/part Collapsed.dxf"

(cd "$work" && QT_QPA_PLATFORM=xcb exec "$program") &
program_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vantrel Program$' | head -n1)
[ -n "$window" ] || fail "the window \"Vantrel Program\" did not appear"
xdotool windowactivate --sync "$window" || fail "cannot activate the window"

# The focus starts in the input box; Tab moves to the output box.
xdotool type --delay 10 "$work/part.dxf"
xdotool key Tab
xdotool type --delay 10 "$output"
# "Collapse" is at 16,160 in the window's design, 89 by 33.
click_design "$window" 60 176

for _ in $(seq 100); do
  [ -f "$output" ] && cmp -s "$output" "$work/expected.dxf" && break
  sleep 0.1
done
[ -f "$output" ] || fail "no output file \"$output\" after pressing Collapse"
cmp "$output" "$work/expected.dxf" || fail "the output file differs from the expected drawing"

# Waits up to 10 s for a box captioned "Warning" (|$1| says what should have brought it) and
# closes it with Enter.
expect_warning() {
  local box=
  for _ in $(seq 100); do
    box=$(xdotool search --onlyvisible --name '^Warning$' 2>/dev/null | head -n1)
    [ -n "$box" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || fail "$1: no box \"Warning\""
  xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
  xdotool key Return
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name '^Warning$' 2>/dev/null | grep -qx "$box" || return 0
    sleep 0.1
  done
  fail "the box \"Warning\" did not close"
}
# The MTEXT changed its shape: a warning after "Finished".
expect_warning "an MTEXT that could not keep its shape"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended after the conversion"

# The focus is back on "Collapse": Enter repeats it, and the output now exists, so a refusal box
# captioned "Warning", which Enter closes.
xdotool key Return
expect_warning "Enter after the conversion (it did not press \"Collapse\" again)"

# Waits up to 10 s for the program to end after |$1| and checks that it ended with exit code 0.
expect_exit_0() {
  for _ in $(seq 100); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$program_pid" 2>/dev/null && fail "the program still runs after $1"
  local status=0
  wait "$program_pid" || status=$?
  program_pid=
  [ "$status" -eq 0 ] || fail "exit code $status after $1, expected 0"
}

# "Close" is at 136,160, 81 by 33.
click_design "$window" 176 176
expect_exit_0 "pressing Close"

# A second copy, started with a drawing's name (relative to the folder it starts in): the
# boxes hold it and the proposed output, so "Collapse" alone writes "<drawing> Collapsed.dxf".
# Its circle is mirrored (extrusion 0,0,-1) and keeps its shape: its X changes sign with the
# extrusion, and no box follows. Closed through the window manager (Alt+F4) with names in its
# boxes, it ends at once, asking nothing.
printf '%s\n' 0 SECTION 2 ENTITIES 0 CIRCLE 8 0 10 1.0 20 1.0 30 7.25 40 3.0 210 0.0 220 0.0 \
  230 -1.0 0 ENDSEC 0 EOF >"$work/second drawing.DXF"
printf '%s\r\n' 0 SECTION 2 ENTITIES 0 CIRCLE 8 0 10 -1.0 20 1.0 30 0.0 40 3.0 210 0.0 220 0.0 \
  230 1.0 0 ENDSEC 0 EOF >"$work/kept.dxf"
(cd "$work" && QT_QPA_PLATFORM=xcb exec "$program" "second drawing.DXF") &
program_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vantrel Program$' | head -n1)
[ -n "$window" ] || fail "the second copy's window did not appear"
xdotool windowactivate --sync "$window" || fail "cannot activate the second window"
click_design "$window" 60 176
second="$work/second drawing Collapsed.dxf"
for _ in $(seq 100); do
  [ -f "$second" ] && cmp -s "$second" "$work/kept.dxf" && break
  sleep 0.1
done
cmp "$second" "$work/kept.dxf" ||
  fail "started with a drawing: no byte-exact output under the proposed name \"$second\""
sleep 1
xdotool search --onlyvisible --name '^Warning$' >/dev/null 2>&1 &&
  fail "a box \"Warning\" after a run in which every shape was kept"
xdotool key alt+F4
expect_exit_0 "Alt+F4"
echo "desktop end-to-end: converted, warned of a changed shape, kept running, closed by Close and" \
  "by Alt+F4 with exit code 0; started with a drawing, kept its mirrored circle without a box"
