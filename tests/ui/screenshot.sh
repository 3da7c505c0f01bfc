#!/usr/bin/env bash
# Writes screenshots of the desktop program's window as PNG files:
#   window.png         the window alone, drawn on Qt's offscreen platform, as it starts
#   window-filled.png  the same with two file names and a progress text in it
#   screen.png         the whole screen of an Xvfb server with openbox, the real program on it
# Usage: tests/ui/screenshot.sh [build-folder] [output-folder]   (defaults: build, .)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
out=$(mkdir -p "${2:-.}" && cd "${2:-.}" && pwd)
tool="$build/tests/ui/screenshot_tool"
program="$build/app/vantrel"

QT_QPA_PLATFORM=offscreen "$tool" window "$out/window.png"
QT_QPA_PLATFORM=offscreen "$tool" window "$out/window-filled.png" filled
echo "wrote $out/window.png and $out/window-filled.png"

source "$here/x_session.sh"
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  stop_x_session
}
trap cleanup EXIT
start_x_session
QT_QPA_PLATFORM=xcb "$program" &
program_pid=$!
xdotool search --sync --onlyvisible --name '^Vantrel Program$' >/dev/null
sleep 0.5  # let the window manager frame and place it
QT_QPA_PLATFORM=xcb "$tool" screen "$out/screen.png"
echo "wrote $out/screen.png"
