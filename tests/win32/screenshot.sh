#!/usr/bin/env bash
# Writes screenshots of the Windows program's window, run under Wine in an X server of its own
# (Xvfb with openbox), as PNG files:
#   windows-120ppi.png  the screen with the window as it starts, at 120 pixels per inch
#   windows-96ppi.png   the same at 96 pixels per inch, the layout scaled down
# Usage: tests/win32/screenshot.sh [build-win folder] [output folder]   (defaults: build-win, .)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build-win}" && pwd)
out=$(mkdir -p "${2:-.}" && cd "${2:-.}" && pwd)
program="$build/win32/vantrel.exe"
export WINEPREFIX="${WINEPREFIX:-$build/wine}" WINEDEBUG=-all
source "$here/../ui/x_session.sh"

program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  stop_x_session
}
trap cleanup EXIT
start_x_session
for ppi in 120 96; do
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$ppi" /f >/dev/null 2>&1
  wineserver --wait
  wine "$program" &
  program_pid=$!
  window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Vantrel Program$' | head -n1)
  sleep 0.5  # let the window manager frame and place it
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$out/windows-${ppi}ppi.png"
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  xdotool key alt+F4
  wait "$program_pid" || true
  program_pid=
  echo "wrote $out/windows-${ppi}ppi.png"
done
