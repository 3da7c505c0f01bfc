#!/usr/bin/env bash
# Installs what running needs (scripts/install_packages.sh run), builds the two programs into
# build/ and starts the desktop program. Without a display it says so first, builds all the
# same and shows the command-line tool on a sample drawing instead.
# Usage: scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."

# A display the window can open on: a Wayland socket, or an X server's socket or TCP address.
display_reachable() {
  local runtime=${XDG_RUNTIME_DIR:-/run/user/$(id -u)}
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    [[ $WAYLAND_DISPLAY == /* ]] && [ -S "$WAYLAND_DISPLAY" ] && return 0
    [ -S "$runtime/$WAYLAND_DISPLAY" ] && return 0
  fi
  if [[ ${DISPLAY:-} =~ ^:([0-9]+)(\.[0-9]+)?$ ]]; then
    [ -S "/tmp/.X11-unix/X${BASH_REMATCH[1]}" ]
    return
  fi
  [ -n "${DISPLAY:-}" ]  # a remote or unusual address: let the program try it
}

window=true
if ! display_reachable; then
  window=false
  echo "There is no display to open the window on (DISPLAY and WAYLAND_DISPLAY name none)."
  echo "Building anyway: the command-line tool dxfcollapse works without one, and the window can"
  echo "be started later from a desktop session, or here under Xvfb (xvfb-run build/app/vantrel)."
  echo
fi

scripts/install_packages.sh run
if [ ! -f build/CMakeCache.txt ]; then
  # The tests need more than running does; scripts/test.sh turns them on.
  cmake -S . -B build -G Ninja -DVANTREL_TESTS=OFF -DVANTREL_WERROR=ON >/dev/null
fi
cmake --build build --target vantrel dxfcollapse

if $window; then
  exec build/app/vantrel
fi
out=$(mktemp -d)
sample=tests/data/corpus/bjnortier-dxf__threeDFaces.dxf
build/cli/dxfcollapse --verbose "$sample" "$out/threeDFaces Collapsed.dxf"
echo
echo "Collapsed $sample into $out/threeDFaces Collapsed.dxf with build/cli/dxfcollapse"
echo "(build/cli/dxfcollapse --help tells more)."
