#!/usr/bin/env bash
# Builds the Debian package from build/ and tries it as a user would: checks what it holds and
# depends on, installs it with apt (as root), runs dxfcollapse and the desktop program from their
# installed paths, removes the package and checks that none of its files is left.
# Without root it unpacks the package into a scratch folder instead and runs the programs there.
#
# Usage: scripts/package_test.sh [BUILD_DIR]    (default build; configured by scripts/setup.sh)
# Needs dpkg-dev and file (the package's dependencies), appstream, desktop-file-utils,
# groff-base, and Xvfb, openbox and xdotool for the window; scripts/setup.sh installs them.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build=${1:-build}

failures=0
check() {  # check DESCRIPTION COMMAND...: runs the command and reports its result
  local what=$1
  shift
  if "$@"; then
    echo "ok    $what"
  else
    echo "FAIL  $what"
    failures=$((failures + 1))
  fi
}
die() {
  echo "package test: $*" >&2
  exit 1
}
not() { ! "$@"; }
is_installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }

[ -f "$build/CMakeCache.txt" ] || die "$build/ is not configured (run scripts/setup.sh)"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb=$build/vantrel_${version}_${arch}.deb

rm -f "$build"/vantrel_*.deb
cmake --build "$build" --target package >"$build/package.log" 2>&1 ||
  { cat "$build/package.log"; die "building the package failed"; }
[ -f "$deb" ] || die "the package is not where it should be: $deb"
echo "built $deb"

work=$(mktemp -d)
installed_by_us=false
window_pid=
cleanup() {
  [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null
  declare -F stop_x_session >/dev/null && stop_x_session
  if $installed_by_us; then
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 purge -y -q vantrel \
      >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# --- what the package holds
dpkg-deb --contents "$deb" | awk '{print substr($6, 2)}' | sed 's:/$::' >"$work/contents"
grep -v '/$' <(dpkg-deb --contents "$deb" | awk '{print substr($6, 2)}') >"$work/files"
has_file() { grep -qx "$1" "$work/contents"; }
for path in /usr/bin/vantrel /usr/bin/dxfcollapse /usr/share/applications/vantrel.desktop \
  /usr/share/doc/vantrel/LICENSE /usr/share/man/man1/dxfcollapse.1.gz \
  /usr/share/man/man1/vantrel.1.gz /usr/share/bash-completion/completions/dxfcollapse \
  /usr/share/metainfo/io.github.vantrel.Vantrel.metainfo.xml \
  /usr/share/icons/hicolor/{32x32,48x48,64x64,128x128}/apps/vantrel.png \
  /usr/share/icons/hicolor/scalable/apps/vantrel.svg; do
  check "the package holds $path" has_file "$path"
done

depends=$(dpkg-deb --field "$deb" Depends)
echo "      Depends: $depends"
check "it depends on the Qt 6 runtime libraries" \
  grep -q 'libqt6widgets6' <<<"$depends"
no_dev_package() { ! grep -q -- '-dev\b' <<<"$depends"; }
check "it depends on no development package" no_dev_package

unpacked=$work/unpacked
dpkg-deb --extract "$deb" "$unpacked"
stripped() { ! readelf --section-headers "$1" | grep -q '\.symtab'; }
for program in vantrel dxfcollapse; do
  check "$program is stripped" stripped "$unpacked/usr/bin/$program"
done

metainfo=$unpacked/usr/share/metainfo/io.github.vantrel.Vantrel.metainfo.xml
check "appstreamcli validate accepts the metainfo" \
  appstreamcli validate --no-net "$metainfo"
newest_release=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n1 | cut -d'"' -f2)
check "the metainfo's newest release is $version (it names $newest_release)" \
  test "$newest_release" = "$version"
check "desktop-file-validate accepts the desktop entry" \
  desktop-file-validate "$unpacked/usr/share/applications/vantrel.desktop"
man_page_clean() {  # the page formats without a groff warning
  local warnings
  warnings=$(zcat "$1" | groff -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || { echo "$warnings"; return 1; }
}
for page in dxfcollapse vantrel; do
  check "the manual page $page(1) formats without warnings" \
    man_page_clean "$unpacked/usr/share/man/man1/$page.1.gz"
done

# --- installing: with apt as root, which also proves the dependencies can be met; else unpacked
if [ "$(id -u)" -eq 0 ]; then
  if is_installed vantrel; then
    die "vantrel is installed on this machine already; remove it first (apt purge vantrel)"
  fi
  installed_by_us=true
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -q \
    --no-install-recommends "$(realpath "$deb")" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; die "apt could not install the package"; }
  root=
  echo "installed with apt-get install ./$(basename "$deb")"
else
  root=$unpacked
  echo "not root: running the programs from the package unpacked into $root"
  read -r -a dependencies <<<"$(sed -E 's/\([^)]*\)//g; s/[,|]/ /g' <<<"$depends")"
  for dependency in "${dependencies[@]}"; do
    check "dependency $dependency is installed" is_installed "$dependency"
  done
fi

# --- the installed programs
dxfcollapse=$root/usr/bin/dxfcollapse
"$dxfcollapse" --version >"$work/version" 2>&1 || true
echo "      dxfcollapse --version: $(head -n1 "$work/version")"
check "dxfcollapse --version names version $version" grep -q "\b$version\b" "$work/version"
sample=tests/data/corpus/bjnortier-dxf__threeDFaces
collapses_sample() {
  "$dxfcollapse" --plain "$sample.dxf" "$work/out.dxf" && cmp -s "$work/out.dxf" "$sample.collapsed"
}
check "the installed dxfcollapse collapses a drawing as expected" collapses_sample
completes() {  # the installed completion offers --verbose for --verb
  bash -c 'source "$1"; COMP_WORDS=(dxfcollapse --verb); COMP_CWORD=1; _dxfcollapse
    [ "${COMPREPLY[*]}" = --verbose ]' _ "$root/usr/share/bash-completion/completions/dxfcollapse"
}
check "the bash completion completes --verb to --verbose" completes

# The window's start-up: it appears in an X server of our own and closes with exit status 0.
window_starts() {
  # shellcheck source=tests/ui/x_session.sh
  source "$source_dir/tests/ui/x_session.sh"
  start_x_session || return 1
  (cd "$work" && QT_QPA_PLATFORM=xcb exec "$root/usr/bin/vantrel") >"$work/vantrel.log" 2>&1 &
  window_pid=$!
  local window
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vantrel Program$' | head -n1)
  if [ -z "$window" ]; then
    echo "      the window \"Vantrel Program\" did not appear; the program printed:"
    sed 's/^/      /' "$work/vantrel.log"
    return 1
  fi
  xdotool windowactivate --sync "$window" key alt+F4
  for _ in $(seq 100); do
    kill -0 "$window_pid" 2>/dev/null || break
    sleep 0.1
  done
  local status=0
  kill -0 "$window_pid" 2>/dev/null && { echo "      the window did not close"; return 1; }
  wait "$window_pid" || status=$?
  window_pid=
  stop_x_session
  [ "$status" -eq 0 ] || { echo "      exit status $status"; return 1; }
}
check "the installed vantrel opens its window and closes with status 0" window_starts

# --- removing
if [ -z "$root" ]; then
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 purge -y -q vantrel \
    >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; die "apt could not remove the package"; }
  installed_by_us=false
  check "the package is no longer installed" not is_installed vantrel
  left=()
  while read -r path; do
    [ -e "$path" ] && left+=("$path")
  done <"$work/files"
  [ -d /usr/share/doc/vantrel ] && left+=(/usr/share/doc/vantrel/)
  check "none of its files is left (${#left[@]} left: ${left[*]:-none})" test "${#left[@]}" -eq 0
fi

if ((failures)); then
  echo "package test: $failures check(s) failed"
  exit 1
fi
echo "package test: every check passed"
