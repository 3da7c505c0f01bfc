# An X server of our own for the desktop program: Xvfb with the openbox window manager.
# Source it, then call start_x_session; it exports DISPLAY and stop_x_session ends both.
# Nothing is installed here: a missing tool is reported and start_x_session fails.

x_session_pids=()

require_tools() {
  local missing=() tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
  done
  if ((${#missing[@]})); then
    echo "missing tools: ${missing[*]} (Debian packages xvfb, xdotool, openbox;" \
      "scripts/setup.sh installs them)" >&2
    return 1
  fi
}

start_x_session() {
  require_tools Xvfb openbox xdotool || return 1
  local display_file
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
  x_session_pids+=($!)
  for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    sleep 0.1
  done
  if [ ! -s "$display_file" ]; then
    echo "Xvfb did not start" >&2
    rm -f "$display_file"
    return 1
  fi
  DISPLAY=":$(head -n1 "$display_file")"
  export DISPLAY
  rm -f "$display_file"

  openbox --sm-disable >/dev/null 2>&1 &
  x_session_pids+=($!)
  # openbox is ready once it answers for the desktops it manages.
  for _ in $(seq 100); do
    xdotool get_desktop >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "openbox did not start on $DISPLAY" >&2
  return 1
}

stop_x_session() {
  local pid
  for pid in "${x_session_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${x_session_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  x_session_pids=()
}

# read_window_geometry WINDOW (needs xwininfo and xprop, Debian package x11-utils): sets client_x, client_y, client_w and client_h to the window's
# client area on the screen, and frame_left, frame_right, frame_top and frame_bottom to the
# window manager's frame around it (0 while there is none).
read_window_geometry() {
  local info extents
  info=$(xwininfo -id "$1") || return 1
  client_x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  client_y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
  client_w=$(sed -n 's/^ *Width: *//p' <<<"$info")
  client_h=$(sed -n 's/^ *Height: *//p' <<<"$info")
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
  IFS=, read -r frame_left frame_right frame_top frame_bottom <<<"${extents:-0,0,0,0}"
}

# click_design WINDOW X Y: clicks the point X,Y of the window's design (laid out at 120 pixels
# per inch, 463 by 207), scaled to the window's real client size.
click_design() {
  local WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(WIDTH|HEIGHT)=[0-9]+$')"
  [[ -n ${WIDTH:-} && -n ${HEIGHT:-} ]] || return 1
  xdotool mousemove --window "$1" $(($2 * WIDTH / 463)) $(($3 * HEIGHT / 207)) click 1
}
