# What the Windows window's tests do with the window and its boxes under Wine. Source it and
# define fail; the functions work on |window| (the main window's X id, which start_window sets)
# and |shots| names the screenshot folder.

# Starts |$@| (wine and the program's arguments) in the folder |work| and sets |program_pid| and
# |window| to the program and its main window, waiting up to 60 s for the window. A Wine desktop
# left from programs run without a display (the test programs) shows no window on ours: when none
# appears, the Wine processes are listed, the Wine server is ended with them, and the program is
# started once more on a new desktop of our display.
start_window() {
  local attempt
  for attempt in 1 2; do
    (cd "$work" && exec "$@") &
    program_pid=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Vantrel Program$' | head -n1)
    [ -n "$window" ] && return 0
    echo "no window \"Vantrel Program\" within 60 s (start $attempt); Wine's processes:" >&2
    ps -eo pid,stat,etime,args | grep -iE 'wine|\.exe' | grep -v grep >&2
    kill "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
    program_pid=
    wineserver --kill 2>/dev/null
    wineserver --wait 2>/dev/null
  done
  return 1
}

# Clicks the middle of a control given by its layout rectangle at 120 pixels per inch.
click() { xdotool mousemove --window "$window" $(($1 + $3 / 2)) $(($2 + $4 / 2)) click 1; }

# Waits up to 15 s for a box captioned |$1| other than the main window (|$2| says what should
# have brought it), shows it in a screenshot named |$3| if given, and closes it with Enter.
expect_box() {
  local box=
  for _ in $(seq 150); do
    box=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -vx "$window" | head -n1)
    [ -n "$box" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || fail "$2: no box captioned \"$1\" appeared"
  sleep 0.3
  if [ -n "${3:-}" ]; then
    xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$shots/$3.png"
  fi
  xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
  xdotool key Return
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -qx "$box" || return 0
    sleep 0.1
  done
  fail "the box \"$1\" did not close"
}
