#!/usr/bin/env bash
# The real program's window in an X server with a window manager (Xvfb with openbox), on
# screens of 96, 120 and 144 pixels per inch: its client area is as large as the same window
# drawn on Qt's offscreen platform at that density (whose layout collapse_form_test checks
# against the layout rule), and the window stands centred on the screen by its outer size,
# frame included.
# Usage: desktop_layout_test.sh <path to vantrel> <path to screenshot_tool>
set -uo pipefail
program=$(realpath "${1:?usage: desktop_layout_test.sh <vantrel> <screenshot_tool>}")
tool=$(realpath "${2:?usage: desktop_layout_test.sh <vantrel> <screenshot_tool>}")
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

require_tools xwininfo xprop || fail "missing tools (Debian package x11-utils)"
start_x_session || fail "no X server to run the program in"
eval "$(xdotool getdisplaygeometry --shell)"  # WIDTH, HEIGHT of the screen
screen_w=$WIDTH screen_h=$HEIGHT

# Prints the width and height of the PNG file $1.
png_size() {
  od -An -tu1 -j16 -N8 "$1" |
    awk '{ printf "%d %d\n", $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }'
}

for ppi in 96 120 144; do
  # The window on the offscreen platform at this density: its image is its client area.
  printf '{"screens": [{"name": "screen", "x": 0, "y": 0, "width": %d, "height": %d, "logicalDpi": %d, "logicalBaseDpi": 96, "dpr": 1}]}\n' \
    "$screen_w" "$screen_h" "$ppi" >"$work/screen.json"
  QT_QPA_PLATFORM="offscreen:configfile=$work/screen.json" "$tool" window "$work/window.png" \
    2>/dev/null || fail "$ppi ppi: cannot draw the window offscreen"
  read -r want_w want_h < <(png_size "$work/window.png")

  (cd "$work" && QT_QPA_PLATFORM=xcb QT_FONT_DPI=$ppi exec "$program") &
  program_pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vantrel Program$' | head -n1)
  [ -n "$window" ] || fail "$ppi ppi: the window did not appear"

  # The window manager frames the window after it is shown; the window then centres itself
  # again. Wait up to 5 s for it to stand centred.
  centred=
  for _ in $(seq 50); do
    read_window_geometry "$window" || fail "$ppi ppi: cannot read the window's geometry"
    outer_w=$((client_w + frame_left + frame_right))
    outer_h=$((client_h + frame_top + frame_bottom))
    outer_x=$((client_x - frame_left)) outer_y=$((client_y - frame_top))
    want_x=$(((screen_w - outer_w) / 2)) want_y=$(((screen_h - outer_h) / 2))
    ((want_x < 0)) && want_x=0
    ((want_y < 0)) && want_y=0
    if ((frame_top > 0 && outer_x == want_x && outer_y == want_y)); then
      centred=yes
      break
    fi
    sleep 0.1
  done
  ((frame_top > 0)) || fail "$ppi ppi: the window manager gave the window no frame"
  [ -n "$centred" ] || fail "$ppi ppi: the outer window ${outer_w}x${outer_h} stands at" \
    "$outer_x,$outer_y, centred it would stand at $want_x,$want_y"
  [[ $client_w == "$want_w" && $client_h == "$want_h" ]] ||
    fail "$ppi ppi: client area ${client_w}x${client_h}, offscreen ${want_w}x${want_h}"
  echo "$ppi ppi: client ${client_w}x${client_h} at $client_x,$client_y; outer" \
    "${outer_w}x${outer_h} at $outer_x,$outer_y on ${screen_w}x${screen_h}: centred"

  # It stays there.
  sleep 0.3
  read_window_geometry "$window"
  ((client_x - frame_left == want_x && client_y - frame_top == want_y)) ||
    fail "$ppi ppi: the window moved away from the centre"

  xdotool windowactivate --sync "$window" key alt+F4
  for _ in $(seq 100); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  wait "$program_pid" || fail "$ppi ppi: the program did not end with exit code 0"
  program_pid=
done
