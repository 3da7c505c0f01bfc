#!/usr/bin/env bash
# The Windows programs: installs MinGW-w64 and Wine when missing, cross-builds GoogleTest and the
# project into build-win/, runs the tests under Wine, drives the window end to end under Wine in
# Xvfb (a long run in it too), checks that each program stands alone, and packs the release
# archive build-win/vantrel-<version>-win64.zip (the programs, packaging/windows/README.txt and
# the licence) and the installer build-win/vantrel-<version>-win64.msi (the same files, per
# user), which it installs, tries and removes under Wine; screenshots of the window go to
# build-win/screenshots/.
# Usage: scripts/windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build-win"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"

packages=(
  cmake ninja-build zip                         # the build and the archive
  wixl msitools                                 # the installer (wixl, msibuild, msiinfo)
  g++-mingw-w64-x86-64-posix googletest         # the cross compiler, GoogleTest's sources
  wine wine64 fonts-wine                        # running the programs and their tests
  xvfb xauth xdotool openbox x11-apps netpbm    # the window end to end, its screenshot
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
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -q \
    --no-install-recommends "${missing[@]}"
fi

# Wine gets a prefix of its own, away from the user's ~/.wine, made once.
export WINEPREFIX="$build/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Making the Wine prefix $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  DISPLAY= wineboot --init >/dev/null 2>&1
  wineserver --wait
  # Wine's own "MS Sans Serif", the window's face, which Debian keeps out of a new prefix.
  cp /usr/share/wine/fonts/sserif*.fon "$WINEPREFIX/drive_c/windows/Fonts/"
fi

# GoogleTest, cross-built from Debian's sources once.
gtest_prefix="$build/googletest"
if [ ! -f "$gtest_prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
  echo "Cross-building GoogleTest"
  cmake -S /usr/src/googletest -B "$build/googletest-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF \
    -DCMAKE_INSTALL_PREFIX="$gtest_prefix" >/dev/null
  nice cmake --build "$build/googletest-build" --target install >/dev/null
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVANTREL_GUI=OFF \
  -DVANTREL_WERROR=ON -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" >/dev/null
nice cmake --build "$build"

# One Wine server for the whole run, so that each program starts quickly; it ends with the run.
# Wine's own services start with the first program; started here, away from CTest's output
# pipes, they do not keep a test's output open after the test has ended.
wineserver --persistent=60 2>/dev/null || true  # one may run already
DISPLAY= wine cmd /c exit >/dev/null 2>&1 </dev/null || true
trap 'wineserver --kill 2>/dev/null || true' EXIT
DISPLAY= ctest --test-dir "$build" --output-on-failure -j2

# Each program stands alone: it may load nothing but the system's own DLLs.
for program in "$build/win32/vantrel.exe" "$build/cli/dxfcollapse.exe"; do
  foreign=$(x86_64-w64-mingw32-objdump -p "$program" | awk '/DLL Name:/ {print $3}' |
    grep -viE '^(kernel32|user32|gdi32|comdlg32|shell32|advapi32|msvcrt)\.dll$' || true)
  if [ -n "$foreign" ]; then
    echo "$(basename "$program") needs DLLs beside it: $foreign" >&2
    exit 1
  fi
done

# The window end to end, with screenshots; a long run in it, and the keyboard afterwards. They
# start on a Wine server of their own: one whose desktop began without a display shows no window.
wineserver --kill 2>/dev/null || true
wineserver --wait 2>/dev/null || true
tests/win32/window_e2e_test.sh "$build/win32/vantrel.exe" "$build/screenshots"
tests/win32/window_run_test.sh "$build/win32/vantrel.exe" "$build/cli/dxfcollapse.exe" \
  "$build/tests/window_probe.exe"

# The release archive: the two programs, the README for Windows users and the licence, the
# texts with Windows' line ends so that Notepad shows them as they are.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
archive="$build/vantrel-$version-win64.zip"
stage="$build/archive"
rm -rf "$stage" "$archive"
mkdir -p "$stage"
cp "$build/win32/vantrel.exe" "$build/cli/dxfcollapse.exe" "$stage/"
sed -e "s/@PROJECT_VERSION@/$version/g" -e 's/$/\r/' packaging/windows/README.txt >"$stage/README.txt"
sed -e 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
packed=(vantrel.exe dxfcollapse.exe README.txt LICENSE.txt)
(cd "$stage" && zip -q "$archive" "${packed[@]}")
listing=$(python3 -c 'import sys, zipfile; print(*sorted(zipfile.ZipFile(sys.argv[1]).namelist()))' \
  "$archive")
expected=$(printf '%s\n' "${packed[@]}" | LC_ALL=C sort | tr '\n' ' ')
if [ "$listing " != "$expected" ]; then
  echo "the archive holds \"$listing\", expected \"$expected\"" >&2
  exit 1
fi
echo "wrote $archive"

# The installer: the same four files, installed for the user who runs it
# (packaging/windows/vantrel.wxs). wixl cannot write the Environment table, so the PATH entry is
# added to the built package by msibuild. Installed, used, upgraded (by the same package with
# the next patch version, built for the test only) and removed again under Wine.
make_installer() {  # VERSION OUTPUT
  rm -f "$2"
  (cd "$build" && wixl -a x64 -D Version="$1" -D ProgramDir=archive \
    -D Icon=win32/mainicon.ico -o "$2" "$root/packaging/windows/vantrel.wxs")
  msibuild "$2" -i packaging/windows/path.idt
}
installer="$build/vantrel-$version-win64.msi"
make_installer "$version" "$installer"
newer_version=$(awk -F. '{print $1 "." $2 "." $3 + 1}' <<<"$version")
mkdir -p "$build/upgrade-test"
make_installer "$newer_version" "$build/upgrade-test/vantrel-$newer_version-win64.msi"
tests/win32/msi_test.sh "$installer" "$build/upgrade-test/vantrel-$newer_version-win64.msi" \
  "$stage" "$build/win32/mainicon.ico" tests/data/corpus
echo "wrote $installer"
