#!/usr/bin/env bash
# Starting the real program: without a display it prints one line on standard error and exits
# with status 1 (no abort, none of Qt's own lines); in an X server (Xvfb with openbox) a start
# and a close print nothing at all, also in a session without XDG_RUNTIME_DIR.
# Usage: desktop_start_test.sh <path to vantrel>
set -euo pipefail
program=$(realpath "${1:?usage: desktop_start_test.sh <path to vantrel>}")
source "$(dirname "$0")/x_session.sh"

work=$(mktemp -d)
program_pid=
cleanup() {
  if [[ -n $program_pid ]]; then kill "$program_pid" 2>/dev/null || true; fi
  stop_x_session
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A display number that no X server answers: no socket and no lock file.
unused_display=
for n in $(seq 150 400); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then
    unused_display=":$n"
    break
  fi
done
[[ -n $unused_display ]] || fail "no free display number to test with"

expected="vantrel: cannot open a display; for the command line use dxfcollapse"
# no_display CASE ENV...: runs the program with only the given display settings.
no_display() {
  local name=$1 status=0
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" \
    timeout 20 "$program" >"$work/out" 2>"$work/err" || status=$?
  [[ $status -eq 1 ]] || fail "$name: exit status $status, expected 1"
  [[ $(cat "$work/err") == "$expected" && $(wc -l <"$work/err") -eq 1 ]] ||
    fail "$name: standard error holds \"$(cat "$work/err")\", expected the one line \"$expected\""
  [[ ! -s $work/out ]] || fail "$name: wrote on standard output: $(cat "$work/out")"
}
no_display "DISPLAY unset"
no_display "DISPLAY unreachable" DISPLAY="$unused_display"
no_display "Wayland socket missing" WAYLAND_DISPLAY="vantrel-test-none" \
  XDG_RUNTIME_DIR="$work" XDG_SESSION_TYPE=wayland

start_x_session || fail "no X server to run the program in"
# start_and_close CASE ENV...: starts the program, presses "Close" and expects exit status 0
# and nothing on standard output; leaves standard error in $work/err.
start_and_close() {
  local name=$1 status=0
  shift
  env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$program" >"$work/out" 2>"$work/err" &
  program_pid=$!
  local window
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vantrel Program$' | head -n1)
  [[ -n $window ]] || fail "$name: the window did not appear"
  xdotool windowactivate --sync "$window" || fail "$name: cannot activate the window"
  # "Close" is at 136,160 in the window's design, 81 by 33.
  click_design "$window" 176 176
  for _ in $(seq 100); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  wait "$program_pid" || status=$?
  program_pid=
  [[ $status -eq 0 ]] || fail "$name: exit status $status after Close, expected 0"
  [[ ! -s $work/out ]] || fail "$name: wrote on standard output: $(cat "$work/out")"
}
mkdir -m 700 "$work/runtime"
start_and_close "XDG_RUNTIME_DIR unset" -u XDG_RUNTIME_DIR
[[ ! -s $work/err ]] || fail "XDG_RUNTIME_DIR unset: wrote on standard error: $(cat "$work/err")"
start_and_close "XDG_RUNTIME_DIR set" XDG_RUNTIME_DIR="$work/runtime"
[[ ! -s $work/err ]] || fail "XDG_RUNTIME_DIR set: wrote on standard error: $(cat "$work/err")"
# Qt's messages from while the display is being opened are held back, not lost: asked for,
# they appear once the window runs.
start_and_close "Qt's platform messages asked for" -u XDG_RUNTIME_DIR QT_LOGGING_RULES=qt.qpa.plugin=true
grep -q '^qt.qpa.plugin: ' "$work/err" || fail "Qt's messages asked for were not printed"
grep -q 'XDG_RUNTIME_DIR' "$work/err" && fail "Qt's note about XDG_RUNTIME_DIR was printed"
echo "desktop start: one line and status 1 without a display; silent start and close in X;" \
  "Qt's messages asked for still printed"
