# What the Windows window's tests do with the window and its boxes under Wine. Source it after
# setting |window| (the main window's X id) and defining fail; |shots| names the screenshot folder.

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
