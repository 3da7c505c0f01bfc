#!/usr/bin/env bash
# End to end under Wine, as a user works: starts vantrel.exe in an X server (Xvfb with openbox)
# at 120 and at 96 pixels per inch and checks the caption and the client size; started with a
# drawing's Greek name, as "Open with" starts it, collapses it into the proposed name and, since
# its MTEXT is tilted and cannot keep its shape, meets the warning box that follows "Finished";
# types both names (one of them Greek), clicks "Collapse" on a drawing whose mirrored circle keeps
# its shape, compares the output byte for byte and sees no box; meets a refusal box "Warning",
# the help box and the error display; chooses the input through "Browse" and
# collapses into the proposed name; closes with Alt+F4 and checks the exit code 0. Writes
# screenshots of the screen into the output folder. The warning box's text is read by box_text.exe
# (tests/win32/box_text.cc), by default the one in the build beside the program's folder.
# Usage: window_e2e_test.sh <vantrel.exe> [screenshot folder [box_text.exe]]
#        (WINEPREFIX from the caller)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:?usage: window_e2e_test.sh <vantrel.exe> [screenshot folder]}")
shots=$(mkdir -p "${2:-.}" && cd "${2:-.}" && pwd)
box_text=$(realpath "${3:-$(dirname "$program")/../tests/box_text.exe}")
[ -f "$box_text" ] || { echo "no box_text.exe at $box_text" >&2; exit 1; }
source "$here/../ui/x_session.sh"
source "$here/window_boxes.sh"
export WINEDEBUG=-all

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
  [ -n "${DISPLAY:-}" ] && xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$shots/windows-failure.png"
  exit 1
}

start_x_session || fail "no X server to run the program in"

# The screen's density as Wine reports it to programs.
set_pixels_per_inch() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wineserver --wait
}
# Starts the program in the work folder with the given arguments.
start_program() {
  start_window wine "$program" "$@" || fail "the window \"Vantrel Program\" did not appear"
  sleep 0.5  # let the window manager frame and place it
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
}
close_with_alt_f4() {
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  xdotool key alt+F4
}
client_size() {
  xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'
}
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
click_collapse() { click 16 160 89 33; }
click_help() { click 352 160 89 33; }
click_browse_input() { click 360 40 81 25; }
# Replaces the text of a box: click into it, select from the end to the start, type. xdotool lends a spare key to each
# character the keyboard lacks, and Wine misses the first few of those while it learns the new
# mapping, so such a text is typed twice, and slowly.
type_into() {
  local rounds=1 delay=20
  [[ "$5" == *[![:ascii:]]* ]] && rounds=2 delay=150
  click "$@"
  for _ in $(seq "$rounds"); do
    xdotool key End shift+Home
    xdotool type --delay "$delay" "$5"
  done
}
type_input() { type_into 16 40 321 24 "$1"; }
type_output() { type_into 16 96 321 24 "$1"; }

# A 3D line and an MTEXT with thickness and a tilted extrusion, which cannot keep its shape: the
# output keeps every line but the values of the Z, thickness and extrusion codes, and ends every
# line with CR LF.
printf '%s\n' 0 SECTION 2 ENTITIES 0 LINE 8 0 10 1.5 20 2.5 30 3.5 11 4.0 21 5.0 31 6.0 \
  0 MTEXT 5 2B 8 WALLS 39 2.0 10 1.0 20 1.0 30 7.25 40 3.0 210 0.6 220 0.0 230 0.8 \
  0 ENDSEC 0 EOF >"$work/tilted.dxf"
printf '%s\r\n' 0 SECTION 2 ENTITIES 0 LINE 8 0 10 1.5 20 2.5 30 0.0 11 4.0 21 5.0 31 0.0 \
  0 MTEXT 5 2B 8 WALLS 39 0.0 10 1.0 20 1.0 30 0.0 40 3.0 210 0.0 220 0.0 230 1.0 \
  0 ENDSEC 0 EOF >"$work/tilted-expected.dxf"
# The same with a mirrored circle in its place (extrusion 0,0,-1), which keeps its shape: its X changes sign
# with the extrusion.
printf '%s\n' 0 SECTION 2 ENTITIES 0 LINE 8 0 10 1.5 20 2.5 30 3.5 11 4.0 21 5.0 31 6.0 \
  0 CIRCLE 8 0 39 2.0 10 1.0 20 1.0 30 7.25 40 3.0 210 0.0 220 0.0 230 -1.0 0 ENDSEC 0 EOF \
  >"$work/part.dxf"
printf '%s\r\n' 0 SECTION 2 ENTITIES 0 LINE 8 0 10 1.5 20 2.5 30 0.0 11 4.0 21 5.0 31 0.0 \
  0 CIRCLE 8 0 39 0.0 10 -1.0 20 1.0 30 0.0 40 3.0 210 0.0 220 0.0 230 1.0 0 ENDSEC 0 EOF \
  >"$work/expected.dxf"
win() { winepath -w "$1" 2>/dev/null; }

# --- 96 pixels per inch: the layout scaled by 13/16, the height of "0" in the 10-pixel font.
set_pixels_per_inch 96
start_program
size=$(client_size)
[ "$size" = 376x168 ] || fail "client area $size at 96 pixels per inch, expected 376x168"
xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$shots/windows-96ppi.png"
close_with_alt_f4
expect_exit_0 "Alt+F4 at 96 pixels per inch"
echo "96 ppi: caption \"Vantrel Program\", client area $size"

# --- 120 pixels per inch: the layout table as it stands. The program is started with a
# drawing's name, relative to its folder, as "Open with" starts it: the boxes hold it and the
# proposed output, so "Collapse" alone writes "<drawing> Collapsed.dxf". Its MTEXT is tilted:
# after "Finished" a warning box says that it changed.
set_pixels_per_inch 120
cp "$work/tilted.dxf" "$work/σχέδιο.dxf"
start_program "σχέδιο.dxf"
size=$(client_size)
[ "$size" = 463x207 ] || fail "client area $size at 120 pixels per inch, expected 463x207"
xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$shots/windows-120ppi.png"
echo "120 ppi: caption \"Vantrel Program\", client area $size"

click_collapse
opened="$work/σχέδιο Collapsed.dxf"
for _ in $(seq 100); do
  [ -f "$opened" ] && cmp -s "$opened" "$work/tilted-expected.dxf" && break
  sleep 0.1
done
cmp "$opened" "$work/tilted-expected.dxf" ||
  fail "started with a drawing: no byte-exact output under the proposed name \"$opened\""
# The box's text as the user reads it, then the box itself.
shown=$(DISPLAY=$DISPLAY wine "$box_text" Warning 2>/dev/null | tr -d '\r')
[ "$shown" = $'1 entity could not keep its shape and changed in the plan view:\n\nMTEXT, handle 2B, on layer WALLS' ] ||
  fail "the warning after a changed shape reads \"$shown\""
expect_box Warning "an MTEXT that could not keep its shape" windows-shapes-warning
echo "started with a Greek drawing's name: collapsed into \"σχέδιο Collapsed.dxf\";" \
  "a box \"Warning\" for the tilted MTEXT"

# Both names typed, the output's name Greek: a byte-exact output under that name, the mirrored
# circle kept, and no box.
greek="$work/μέρος επίπεδο.dxf"
type_input "$(win "$work/part.dxf")"
type_output "$(win "$greek")"
click_collapse
for _ in $(seq 100); do
  [ -f "$greek" ] && cmp -s "$greek" "$work/expected.dxf" && break
  sleep 0.1
done
[ -f "$greek" ] || fail "no output file \"$greek\" after pressing Collapse"
cmp "$greek" "$work/expected.dxf" || fail "the output differs from the expected drawing"
sleep 1
xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$shots/windows-finished.png"
xdotool search --onlyvisible --name '^Warning$' 2>/dev/null | grep -vqx "$window" &&
  fail "a box \"Warning\" after a run in which every shape was kept"
echo "typed names: collapsed into a Greek name, byte for byte as expected, the mirrored circle" \
  "kept and no box"

# The same names again: the output exists, so a refusal box captioned "Warning".
click_collapse
expect_box Warning "Collapse onto an existing output" windows-refusal
echo "refusal: a box captioned \"Warning\""

# Help.
click_help
expect_box "Help on Vantrel Program" "a click on Help" windows-help
echo "help: a box captioned \"Help on Vantrel Program\""

# The keyboard: Escape and Enter in a box press nothing; the tab order runs Edit1, Edit2,
# "Collapse", both "Browse", "Help", and Enter presses the focused button.
click 16 40 321 24
xdotool key Escape Return
sleep 1
[ "$(xdotool search --onlyvisible --name '^(Warning|Vantrel Program|Help on Vantrel Program)$' |
  grep -cvx "$window")" -eq 0 ] || fail "Escape or Enter in a box opened a box"
kill -0 "$program_pid" 2>/dev/null || fail "Escape closed the program"
xdotool key Tab Tab Tab Tab Tab Return
expect_box "Help on Vantrel Program" "Help by the keyboard" windows-help-by-keyboard
echo "keyboard: Escape and Enter in a box press nothing; five Tabs reach \"Help\", Enter presses it"

# A failure: the output's folder does not exist; the error display, captioned with the
# program's title, and the program goes on.
type_output "$(win "$work/missing")\\out.dxf"
click_collapse
expect_box "Vantrel Program" "a failed run" windows-error
kill -0 "$program_pid" 2>/dev/null || fail "the program ended after a failure"
echo "failure: the error display captioned \"Vantrel Program\"; the program goes on"

# Browse for the input: the proposed output name "<input> Collapsed.dxf" is what Collapse
# writes.
click_browse_input
dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^DXF to collapse$' | head -n1)
[ -n "$dialog" ] || fail "the open dialog \"DXF to collapse\" did not appear"
sleep 0.5
xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$shots/windows-open-dialog.png"
xdotool type --delay 20 "$(win "$work/part.dxf")"
xdotool key Return
for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^DXF to collapse$' >/dev/null 2>&1 || break
  sleep 0.1
done
click_collapse
proposed="$work/part Collapsed.dxf"
for _ in $(seq 100); do
  [ -f "$proposed" ] && cmp -s "$proposed" "$work/expected.dxf" && break
  sleep 0.1
done
cmp "$proposed" "$work/expected.dxf" || fail "Browse: no byte-exact output under the proposed name"
echo "browse: the input chosen in the dialog, collapsed into \"part Collapsed.dxf\""

close_with_alt_f4
expect_exit_0 "Alt+F4"
echo "closed with Alt+F4, exit code 0"
