#!/usr/bin/env bash
# Installs what building and testing need (Debian 12 packages) and builds the project into
# build/. Quick when everything is there already. Usage: scripts/setup.sh
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ cmake ninja-build pkg-config     # the build
  libgtest-dev googletest              # tests
  clang libclang-rt-14-dev             # fuzzing (the sanitizers come with g++)
  qt6-base-dev libgl-dev               # the desktop program
  xvfb xauth xdotool openbox           # the end-to-end test in a real window
  fonts-liberation2 fonts-dejavu-core    # a face close to the window's "MS Sans Serif"
)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
    "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DVANTREL_WERROR=ON >/dev/null
cmake --build build
