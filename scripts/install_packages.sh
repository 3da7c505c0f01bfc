#!/usr/bin/env bash
# Installs the Debian 12 packages that one use of the project needs, skipping those already
# there (then nothing is downloaded and no root is needed).
# Usage: scripts/install_packages.sh run|test
#   run   building and running the two programs: compiler, CMake, Qt 6, fonts
#   test  also everything the test command uses: GoogleTest, clang for fuzzing, an X server
#         for the end-to-end test, and the tools that build and check the Debian package
set -euo pipefail

run_packages=(
  g++ cmake ninja-build pkg-config     # the build (g++ brings the sanitizer runtimes)
  qt6-base-dev libgl-dev               # the desktop program
  fonts-liberation2 fonts-dejavu-core  # a face close to the window's "MS Sans Serif"
)
test_packages=(
  libgtest-dev googletest              # the test suites
  clang libclang-rt-14-dev             # fuzzing
  xvfb xauth xdotool openbox x11-utils # the end-to-end tests in a real window (xwininfo, xprop)
  dpkg-dev file                        # the Debian package's dependencies (dpkg-shlibdeps)
  appstream desktop-file-utils groff-base  # checking the package's metadata and manual pages
  python3-ezdxf                        # the plan views of drawings (tests/shapes)
)

case ${1:-} in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: scripts/install_packages.sh run|test" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
    missing+=("$package")
done
((${#missing[@]})) || exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -q \
  --no-install-recommends "${missing[@]}"
