#!/usr/bin/env bash
# A long run in the Windows window under Wine, in an X server (Xvfb with openbox), as a user
# makes it: the window keeps answering the system while it converts a large drawing (as
# window_probe sees it, the way the system's check for a hung window does), takes no longer than
# a few times dxfcollapse.exe on the same drawing, and writes it byte for byte. Afterwards the
# keyboard works without a click: Enter repeats "Collapse" (refused, the output exists),
# Shift+Tab and typing give a new output name, Tab and Enter collapse into it; after a failed
# run, Space repeats "Collapse". Alt+F4 closes the window with exit code 0.
# Usage: window_run_test.sh <vantrel.exe> <dxfcollapse.exe> <window_probe.exe>
#        (WINEPREFIX from the caller)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: window_run_test.sh <vantrel.exe> <dxfcollapse.exe> <window_probe.exe>"
program=$(realpath "${1:?$usage}")
tool=$(realpath "${2:?$usage}")
probe=$(realpath "${3:?$usage}")
source "$here/../ui/x_session.sh"
source "$here/window_boxes.sh"
export WINEDEBUG=-all

work=$(mktemp -d)
program_pid=
probe_pid=
cleanup() {
  [ -n "$probe_pid" ] && kill "$probe_pid" 2>/dev/null
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  stop_x_session
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
win() { winepath -w "$1" 2>/dev/null; }

start_x_session || fail "no X server to run the program in"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 120 /f >/dev/null 2>&1
wineserver --wait

# A drawing of 16 million short lines, 56 MB: every fourth line a Z coordinate's value. The
# collapsed drawing is the same with those values 0.0 and every line ended by CR LF.
lines=16000000
yes $'10\n1.5\n30\n2.5' | head -n "$lines" >"$work/big.dxf"
yes $'10\r\n1.5\r\n30\r\n0.0\r' | head -n "$lines" >"$work/expected.dxf"

start_window wine "$program" || fail "the window \"Vantrel Program\" did not appear"
sleep 0.5

# dxfcollapse.exe on it, from the start of its process to its end: the baseline, once Wine has
# started a program already. (Started before any window, a program without a display would leave
# Wine's desktop without one.)
DISPLAY= wine "$tool" --version </dev/null >/dev/null 2>&1
big_name=$(win "$work/big.dxf")
tool_output_name=$(win "$work/tool.dxf")
tool_start=$EPOCHREALTIME
DISPLAY= wine "$tool" "$big_name" "$tool_output_name" </dev/null >/dev/null 2>&1 ||
  fail "dxfcollapse.exe failed on the drawing"
tool_ms=$(awk -v a="$tool_start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", (b - a) * 1000 }')
cmp -s "$work/tool.dxf" "$work/expected.dxf" || fail "dxfcollapse.exe wrote another drawing"
rm -f "$work/tool.dxf"

# Waits up to 30 s for the file |$1| to equal the expected drawing.
expect_output() {
  for _ in $(seq 300); do
    [ -f "$1" ] && cmp -s "$1" "$work/expected.dxf" && return 0
    sleep 0.1
  done
  fail "$2: no byte-exact output \"$1\""
}

# The focus starts in the input box; Tab leads to the output box.
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
xdotool type --delay 10 "$(win "$work/big.dxf")"
xdotool key Tab
xdotool type --delay 10 "$(win "$work/flat.dxf")"

# The run, watched by window_probe from another process.
wine "$probe" 120 >"$work/probe.out" 2>"$work/probe.err" &
probe_pid=$!
for _ in $(seq 300); do
  grep -q watching "$work/probe.out" 2>/dev/null && break
  sleep 0.1
done
grep -q watching "$work/probe.out" || fail "window_probe did not find the window: $(cat "$work/probe.err")"
click 16 160 89 33 # "Collapse"
wait "$probe_pid" || fail "window_probe: $(cat "$work/probe.err")"
probe_pid=
read -r run_ms longest_ms answers < <(tail -n1 "$work/probe.out")
expect_output "$work/flat.dxf" "the long run"
echo "long run: ${run_ms} ms in the window (dxfcollapse.exe: ${tool_ms} ms);" \
  "the window answered ${answers} times, the longest answer took ${longest_ms} ms"
# Answering the system: many answers, none kept waiting for more than a quarter of the run. A
# window that answered nothing while it converted would have kept the first question waiting
# for the whole run.
awk -v run="$run_ms" -v longest="$longest_ms" -v n="$answers" \
  'BEGIN { exit !(n >= 5 && longest * 4 <= run) }' ||
  fail "the window did not keep answering during the run"
# The window takes no longer than a few times the tool, whose time holds the start of a Wine
# process besides; a window that drew every progress report took 30 times as long.
awk -v run="$run_ms" -v tool="$tool_ms" 'BEGIN { exit !(run <= 3 * tool) }' ||
  fail "the window took ${run_ms} ms, more than three times dxfcollapse.exe's ${tool_ms} ms"

# The keyboard, with no click: the focus is back on "Collapse", so Enter presses it again, and
# the output exists now.
xdotool key Return
expect_box Warning "Enter after a finished run"
# Shift+Tab leads back to the output box, whose text typing replaces; Tab returns to
# "Collapse" and Enter collapses into the new name.
xdotool key shift+Tab
xdotool type --delay 10 "$(win "$work/second.dxf")"
xdotool key Tab Return
expect_output "$work/second.dxf" "Shift+Tab, typing, Tab and Enter"
echo "keyboard after a run: Enter repeats Collapse; Shift+Tab, typing, Tab and Enter collapse again"

# A failed run: the output's folder does not exist. The error display, and afterwards Space on
# the focused "Collapse" fails the same way.
xdotool key shift+Tab
xdotool type --delay 10 "$(win "$work/missing")\\out.dxf"
xdotool key Tab Return
expect_box "Vantrel Program" "a failed run"
xdotool key space
expect_box "Vantrel Program" "Space after a failed run"
echo "keyboard after a failed run: Space repeats Collapse"

xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
xdotool key alt+F4
for _ in $(seq 100); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$program_pid" 2>/dev/null && fail "the program still runs after Alt+F4"
status=0
wait "$program_pid" || status=$?
program_pid=
[ "$status" -eq 0 ] || fail "exit code $status after Alt+F4, expected 0"
echo "window run under Wine: all checks passed"
