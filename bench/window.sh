#!/usr/bin/env bash
# Times a conversion through the desktop window against dxfcollapse on the same drawing.
#
#   bench/window.sh [SIZE]     SIZE as dxf_generator takes it (256M, 1G, ...); default 256M
#
# Environment (all optional):
#   BUILD_DIR   build folder with bench/dxf_generator, bench/screen_watch, app/vantrel and
#               cli/dxfcollapse (default: build); missing ones are built there
#   DATA_DIR    folder for the drawings and outputs (default: bench/data, shared with run.sh)
#   RUNS        timed runs of each program (default: 3); the MEDIAN is compared (the best run
#               is shown beside it)
#   VANTREL     the desktop program to time (default: $BUILD_DIR/app/vantrel, or under Wine
#               $BUILD_WIN/win32/vantrel.exe)
#   PLATFORM    "wine": time the Windows programs instead, vantrel.exe against dxfcollapse.exe,
#               both under Wine (built by scripts/windows.sh)
#   BUILD_WIN   the Windows build folder (default: build-win); its Wine prefix is used
#   DXFCOLLAPSE under Wine, the dxfcollapse.exe to time (default: $BUILD_WIN/cli/dxfcollapse.exe)
#
# How a window run is timed. The script starts its own X server (Xvfb with openbox, as the
# end-to-end test does), starts a fresh vantrel for every run, types the two names into its
# boxes with xdotool and clicks "Collapse". The clock starts just before xdotool sends the click
# and stops when "Finished" is on the screen. To see that, screen_watch (bench/screen_watch.cc)
# reads the pixels of the status line's row from the X server every 2 ms and compares them with
# a picture of that row showing "Finished", taken once beforehand from a window that has just
# converted a small drawing. So the run ends when the X server holds the painted "Finished",
# with no trace or hook in the program itself and nothing but the pixels trusted; screenshots of
# the whole screen or OCR would be slower and vaguer, and the output file alone would end the
# timing too early (it gets its name before "Clearing Memory" and "Finished"). screen_watch
# starts reading pixels only once the output file exists, so that its requests do not take the
# X server's and the two cores' time from the conversion.
# The status row must show the same pixels in every run: the window stands centred on the
# same screen each time, and a stage text repaints the whole window, so nothing of a longer
# progress text is left beside "Finished".
#
# Under Wine the window is the Windows program at 120 pixels per inch (the prefix's LogPixels),
# the names are typed as Windows names (Z:\...), and dxfcollapse.exe is timed as a process
# started by wine, with the Wine server kept running between the runs, as a user's system would
# be.
#
# dxfcollapse is timed with bash's clock around the process, as bench/run.sh does. Every run,
# of either program, starts with the input in the page cache, no output, and `sync` done; the
# two programs alternate, after one untimed run of each. Both keep shapes, and the window ends
# a run whose drawing has entities that cannot keep theirs with a warning box after "Finished"
# (after the clock has stopped); so the picture of "Finished" is taken from a drawing that
# holds none. Each output is checked against the size of the tool's output, made once before
# the runs (the generator predicts the plain rule's size).
set -euo pipefail

die() {
  echo "window.sh: $*" >&2
  exit 1
}

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
size_arg=${1:-256M}
build_dir=${BUILD_DIR:-$repo/build}
data_dir=${DATA_DIR:-$repo/bench/data}
runs=${RUNS:-3}
platform=${PLATFORM:-linux}
generator=$build_dir/bench/dxf_generator
watcher=$build_dir/bench/screen_watch
case $platform in
  linux)
    vantrel=${VANTREL:-$build_dir/app/vantrel}
    dxfcollapse=$build_dir/cli/dxfcollapse
    ;;
  wine)
    build_win=$(cd "${BUILD_WIN:-$repo/build-win}" 2>/dev/null && pwd) ||
      die "no ${BUILD_WIN:-$repo/build-win}: run scripts/windows.sh first"
    vantrel=${VANTREL:-$build_win/win32/vantrel.exe}
    dxfcollapse=${DXFCOLLAPSE:-$build_win/cli/dxfcollapse.exe}
    export WINEPREFIX=${WINEPREFIX:-$build_win/wine} WINEDEBUG=-all
    [[ -f $WINEPREFIX/system.reg ]] || die "no Wine prefix $WINEPREFIX: run scripts/windows.sh"
    command -v wine >/dev/null || die "wine is needed"
    ;;
  *) die "PLATFORM must be linux or wine, not '$platform'" ;;
esac

[[ $runs =~ ^[1-9][0-9]*$ ]] || die "RUNS must be a positive number, not '$runs'"
source "$repo/tests/ui/x_session.sh"
require_tools Xvfb openbox xdotool || die "the X tools above are needed"

# shellcheck source=bench/drawings.sh
source "$repo/bench/drawings.sh"
[[ -x $generator ]] || build_target dxf_generator
[[ -x $watcher ]] || build_target screen_watch
if [[ $platform == linux ]]; then
  if [[ ! -x $vantrel && -z ${VANTREL:-} ]]; then build_target vantrel; fi
  [[ -x $dxfcollapse ]] || build_target dxfcollapse
fi
for program in "$generator" "$watcher" "$vantrel" "$dxfcollapse"; do
  [[ -x $program ]] || die "no $program (screen_watch needs the X11 headers: libx11-dev)"
done

mkdir -p "$data_dir"

input=$(drawing "$size_arg")
expected_bytes=
output=$data_dir/window-output.dxf
work=$(mktemp -d)
program_pid=
cleanup() {
  if [[ -n $program_pid ]]; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  stop_x_session
  rm -rf "$work"
  rm -f "$output"
}
trap cleanup EXIT

start_x_session || die "no X server"
if [[ $platform == wine ]]; then
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 120 /f >/dev/null 2>&1
  wineserver --wait
  # One Wine server for every run, ending a minute after the last program.
  wineserver --persistent=60 2>/dev/null || true
  wine cmd /c exit >/dev/null 2>&1 </dev/null || true
fi

# The status line's row in the window (x y width height): the label stands at 16,136 and the
# buttons start at y 160, in the window's layout at 120 pixels per inch, at which the program
# is started.
status_row=(16 134 430 22)

# name_of FILE: the name to type or pass for FILE: a Windows name under Wine.
name_of() {
  if [[ $platform == wine ]]; then winepath -w "$1" 2>/dev/null; else echo "$1"; fi
}

# start_window: starts a fresh vantrel; sets program_pid and window.
start_window() {
  if [[ $platform == wine ]]; then
    wine "$vantrel" 2>>"$work/vantrel.stderr" &
  else
    QT_FONT_DPI=120 QT_QPA_PLATFORM=xcb "$vantrel" 2>>"$work/vantrel.stderr" &
  fi
  program_pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vantrel Program$' | head -n1)
  [[ -n $window ]] || die "the window \"Vantrel Program\" did not appear"
  xdotool windowactivate --sync "$window" || die "cannot activate the window"
  sleep 0.3  # the first picture of the window is on the screen
}

# type_names IN OUT: types the two names as a user does; the focus starts in the input box.
type_names() {
  local delay=2
  [[ $platform == wine ]] && delay=10  # Wine takes keys more slowly
  xdotool type --delay "$delay" "$(name_of "$1")"
  xdotool key Tab
  xdotool type --delay "$delay" "$(name_of "$2")"
}

click_collapse() { xdotool mousemove --window "$window" 60 176 click 1; }

stop_window() {
  if [[ $platform == wine ]]; then
    # The warning box that follows "Finished" when some entities changed is closed first.
    local box=
    for _ in $(seq 20); do
      box=$(xdotool search --onlyvisible --name '^Warning$' 2>/dev/null | head -n1 || true)
      [[ -n $box ]] && break
      sleep 0.1
    done
    if [[ -n $box ]]; then
      xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
      xdotool key Return
      sleep 0.3
    fi
    # Closed as a user closes it; wine's own process would leave the program running.
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
    xdotool key alt+F4
    for _ in $(seq 100); do
      kill -0 "$program_pid" 2>/dev/null || break
      sleep 0.1
    done
  fi
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=
  # Wine goes on tidying up after a program for a while; the next timed run waits for that.
  [[ $platform == wine ]] && sleep 1
  return 0
}

# wait_for_output: waits up to 60 s for the output and for the window to be idle again.
wait_for_output() {
  for _ in $(seq 600); do
    [[ -f $output ]] && break
    sleep 0.1
  done
  [[ -f $output ]] || die "no output from the window"
  sleep 1
}

# --- the picture of "Finished": a window that has just converted a small drawing, flat already
small=$work/small.dxf
for ((i = 0; i < 20000; i++)); do
  printf '  0\nLINE\n  8\n0\n 10\n%d.0\n 20\n1.0\n 30\n2.0\n 11\n3.0\n 21\n4.0\n 31\n5.0\n' "$i"
done | { printf '  0\nSECTION\n  2\nENTITIES\n'; cat; printf '  0\nENDSEC\n  0\nEOF\n'; } >"$small"
rm -f "$output"
start_window
"$watcher" save "$window" "${status_row[@]}" "$work/empty.row" || die "cannot read the window"
type_names "$small" "$output"
click_collapse
wait_for_output
"$watcher" save "$window" "${status_row[@]}" "$work/finished.row"
stop_window
cmp -s "$work/empty.row" "$work/finished.row" &&
  die "the status row looks the same before and after a conversion"

cat "$input" >/dev/null # into the page cache

# One run of each program; sets run_seconds.
window_run() {
  rm -f "$output"
  sync
  start_window
  type_names "$input" "$output"
  "$watcher" wait "$window" "${status_row[@]}" "$work/finished.row" 600 "$output" >"$work/end" &
  local watcher_pid=$!
  sleep 0.2 # the watcher is reading the screen
  local start=$EPOCHREALTIME
  click_collapse
  wait "$watcher_pid" || die "\"Finished\" did not appear within 600 s"
  run_seconds=$(awk -v a="$start" -v b="$(cat "$work/end")" 'BEGIN { printf "%.3f", b - a }')
  [[ $(stat -c %s "$output") == "$expected_bytes" ]] ||
    die "the window wrote $(stat -c %s "$output") bytes; expected $expected_bytes"
  stop_window
}
tool_run() {
  rm -f "$output"
  # winepath is a Wine program itself: the names are made before the clock starts.
  local input_name output_name
  input_name=$(name_of "$input")
  output_name=$(name_of "$output")
  sync
  local start=$EPOCHREALTIME
  if [[ $platform == wine ]]; then
    # Status 4: some entities could not keep their shapes, which the drawing has.
    DISPLAY= wine "$dxfcollapse" "$input_name" "$output_name" 2>/dev/null </dev/null ||
      (($? == 4)) || die "dxfcollapse.exe failed"
  else
    "$dxfcollapse" "$input" "$output" 2>/dev/null || (($? == 4)) || die "dxfcollapse failed"
  fi
  local end=$EPOCHREALTIME
  run_seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
  [[ -n $expected_bytes ]] || expected_bytes=$(stat -c %s "$output")
  [[ $(stat -c %s "$output") == "$expected_bytes" ]] ||
    die "dxfcollapse wrote $(stat -c %s "$output") bytes; expected $expected_bytes"
}

# startup_run: under Wine, times dxfcollapse.exe --version, the start and end of a Wine process
# alone; sets run_seconds.
startup_run() {
  local start=$EPOCHREALTIME
  DISPLAY= wine "$dxfcollapse" --version >/dev/null 2>&1 </dev/null || die "dxfcollapse.exe failed"
  local end=$EPOCHREALTIME
  run_seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
}

median() {
  printf '%s\n' "$@" | sort -g |
    awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

tool_run  # the size every output must have
echo
echo "Drawing: $input ($(stat -c %s "$input") bytes)"
echo "Programs: $vantrel against $dxfcollapse"
echo "Runs (one untimed of each, then $runs of each, alternating):"
window_times=() tool_times=() startup_times=()
for ((r = 0; r <= runs; r++)); do
  window_run
  ((r == 0)) || window_times+=("$run_seconds")
  printf '  %-7s window       %8.3f s\n' "$( ((r == 0)) && echo warm-up || echo "run $r")" \
    "$run_seconds"
  tool_run
  ((r == 0)) || tool_times+=("$run_seconds")
  printf '  %-7s dxfcollapse  %8.3f s\n' "$( ((r == 0)) && echo warm-up || echo "run $r")" \
    "$run_seconds"
  if [[ $platform == wine ]]; then
    startup_run
    ((r == 0)) || startup_times+=("$run_seconds")
  fi
done

best() { printf '%s\n' "$@" | sort -g | head -1; }
window_s=$(median "${window_times[@]}")
tool_s=$(median "${tool_times[@]}")
window_best=$(best "${window_times[@]}")
tool_best=$(best "${tool_times[@]}")
echo
printf 'Median of %d runs (best run in brackets):\n' "$runs"
printf '  window (click to "Finished" on screen): %.3f s  (%.3f s)\n' "$window_s" "$window_best"
printf '  dxfcollapse:                            %.3f s  (%.3f s)\n' "$tool_s" "$tool_best"
awk -v w="$window_s" -v t="$tool_s" -v wb="$window_best" -v tb="$tool_best" 'BEGIN {
  printf "  ratio window / dxfcollapse:             %.2f  (%.2f)\n", w / t, wb / tb
}'
if [[ $platform == wine ]]; then
  # The tool's time holds the start of a Wine process, which the window's does not.
  startup_s=$(median "${startup_times[@]}")
  printf '  a Wine process alone (--version):       %.3f s\n' "$startup_s"
  awk -v w="$window_s" -v t="$tool_s" -v s="$startup_s" 'BEGIN {
    if (t > s) printf "  ratio window / (dxfcollapse - start):   %.2f\n", w / (t - s)
  }'
fi
if [[ -s $work/vantrel.stderr ]]; then
  echo "vantrel wrote on standard error:"
  sed 's/^/  /' "$work/vantrel.stderr"
fi
