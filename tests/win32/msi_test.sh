#!/usr/bin/env bash
# The Windows installer under Wine, as a user meets it, in a Wine prefix of its own made for the
# test (so that "nothing left" compares with a machine that never had the program):
#   - the package: per user (no ALLUSERS, no elevation asked), every registry value under
#     HKEY_CURRENT_USER, never the default program of .dxf;
#   - installed quietly with msiexec /i /qn: the four files, byte for byte those of the archive,
#     in %LOCALAPPDATA%\Programs\Vantrel; the Start-menu shortcut to vantrel.exe with the icon;
#     "Open with" for .dxf (the user's default program for .dxf kept); the folder at the end of
#     the user's PATH (the user's own entries kept);
#   - dxfcollapse.exe found by a console through that PATH collapses a drawing of the corpus
#     byte for byte; the shortcut starts vantrel.exe; vantrel.exe started by the "Open with"
#     command with a drawing collapses it into the proposed name and closes with exit code 0;
#   - a later version installed over it replaces it: one version registered, everything in place
#     and the folder once on the PATH;
#   - removed with msiexec /x /qn: files, folders, shortcut, registry keys and the PATH entry
#     gone, and the user's files and registry as they were before the install.
# Usage: msi_test.sh <installer.msi> <newer.msi> <folder of the packed files> <icon.ico> <corpus>
#   newer.msi: the same package built with a later version, installed over the first
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: msi_test.sh <installer.msi> <newer.msi> <folder of the packed files> <icon.ico> <corpus>"
installer=$(realpath "${1:?$usage}")
newer=$(realpath "${2:?$usage}")
packed=$(realpath "${3:?$usage}")
icon=$(realpath "${4:?$usage}")
corpus=$(realpath "${5:?$usage}")
source "$here/../ui/x_session.sh"

work=$(mktemp -d)
export WINEPREFIX="$work/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  stop_x_session
  wineserver --kill 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# Says what the checks since the last report found, when none of them failed.
reported=0
report() {
  [ "$failures" -eq "$reported" ] && echo "$*"
  reported=$failures
}
# Ends the test at once: what follows would only repeat this failure.
stop() {
  echo "FAIL: $*" >&2
  exit 1
}
win() { winepath -w "$1" 2>/dev/null; }
unix() { winepath -u "$1" 2>/dev/null; }
# wine_env NAME: a variable of the environment that Wine gives a new program.
wine_env() { DISPLAY= wine cmd /c echo "%$1%" </dev/null 2>/dev/null | tr -d '\r'; }
# reg_value KEY [NAME]: the data of a value (the key's default value without NAME), or nothing
# with status 1 when it does not exist.
reg_value() {
  local listing
  if [ $# -eq 1 ]; then
    listing=$(wine reg query "$1" /ve 2>/dev/null) || return 1
  else
    listing=$(wine reg query "$1" /v "$2" 2>/dev/null) || return 1
  fi
  listing=$(printf '%s\n' "$listing" | tr -d '\r' | grep -E '^    .*    REG_[A-Z_]+    ' | head -n1)
  [ -n "$listing" ] || return 1
  printf '%s' "${listing#*    REG_*    }"
}
key_exists() { wine reg query "$1" >/dev/null 2>&1; }
msi_table() { msiinfo export "$installer" "$1" | tr -d '\r' | tail -n +4; }
seconds_since() { awk -v ms=$(($(date +%s%N) / 1000000 - $1)) 'BEGIN { printf "%.1f", ms / 1000 }'; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# --- The package itself.
msiinfo export "$installer" Property | tr -d '\r' | grep -q '^ALLUSERS' &&
  fail "the package sets ALLUSERS: it would install for all users"
word_count=$(msiinfo suminfo "$installer" | sed -n 's/^Source: \([0-9]*\).*/\1/p')
(((word_count & 8) != 0)) || fail "the package asks for elevation (word count $word_count)"
roots=$(msi_table Registry | cut -f2 | sort -u | tr '\n' ' ')
[ "$roots" = "1 " ] || fail "registry roots \"$roots\", expected only 1 (HKEY_CURRENT_USER)"
msi_table Registry | awk -F'\t' 'tolower($3) ~ /(^|\\)\.dxf$/ && $4 == ""' | grep -q . &&
  fail "the package writes the default value of .dxf"
environment=$(msi_table Environment)
[[ "$environment" == *$'\t=-PATH\t[~];[INSTALLDIR]\t'* ]] ||
  fail "no per-user PATH entry added last and removed on uninstall: \"$environment\""
report "package: per user, no elevation, HKEY_CURRENT_USER only, .dxf's default left alone," \
  "$(($(stat -c %s "$installer") / 1024)) KiB"

# --- A new Wine prefix: a user who has a PATH of their own and another program for .dxf.
started=$(now_ms)
mkdir -p "$WINEPREFIX"
DISPLAY= wineboot --init >/dev/null 2>&1
wineserver --wait
[ -f "$WINEPREFIX/system.reg" ] || stop "no Wine prefix could be made in $WINEPREFIX"
cp /usr/share/wine/fonts/sserif*.fon "$WINEPREFIX/drive_c/windows/Fonts/"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 120 /f >/dev/null 2>&1
wine reg add 'HKCU\Environment' /v PATH /t REG_SZ /d 'C:\Tools' /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Classes\.dxf' /ve /d OtherCad.Drawing /f >/dev/null 2>&1
wineserver --wait
echo "a new Wine prefix in $(seconds_since "$started") s"
snapshot() {
  (cd "$WINEPREFIX/drive_c" && find . -path ./windows -prune -o -print | LC_ALL=C sort) >"$work/$1.files"
  # HKLM\System is left out: Wine notes its display adapters there whenever a window opens.
  DISPLAY= wine reg export HKCU "$(win "$work/$1.hkcu")" /y </dev/null >/dev/null 2>&1 &&
    DISPLAY= wine reg export 'HKLM\Software' "$(win "$work/$1.hklm")" /y </dev/null >/dev/null 2>&1 ||
    stop "the registry could not be exported"
  wineserver --wait
}
snapshot before

local_app_data=$(unix "$(wine_env LOCALAPPDATA)")
app_data=$(unix "$(wine_env APPDATA)")
folder="$local_app_data/Programs/Vantrel"
folder_win="$(win "$folder")\\"
shortcut="$app_data/Microsoft/Windows/Start Menu/Programs/Vantrel.lnk"

# --- Installed quietly.
started=$(now_ms)
status=0
DISPLAY= wine msiexec /i "$(win "$installer")" /qn </dev/null >/dev/null 2>&1 || status=$?
wineserver --wait
[ "$status" -eq 0 ] || stop "msiexec /i ended with status $status"
echo "installed with msiexec /i /qn in $(seconds_since "$started") s"

for file in vantrel.exe dxfcollapse.exe README.txt LICENSE.txt; do
  cmp -s "$folder/$file" "$packed/$file" || fail "$folder/$file is not the packed $file"
done
extra=$(ls -A "$folder" 2>/dev/null | grep -vxE 'vantrel\.exe|dxfcollapse\.exe|README\.txt|LICENSE\.txt')
[ -z "$extra" ] || fail "more files in the program's folder: $extra"
report "files: the four of the archive in $folder_win"

if [ -f "$shortcut" ]; then
  fields=$(python3 "$here/shortcut_fields.py" "$shortcut") || fail "the shortcut cannot be read"
  target=$(sed -n 's/^target=//p' <<<"$fields")
  [ "${target,,}" = "${folder_win,,}vantrel.exe" ] ||
    fail "the shortcut points at \"$target\", not at ${folder_win}vantrel.exe"
  icon_location=$(sed -n 's/^icon=//p' <<<"$fields")
  icon_file=$(unix "${icon_location%,*}")
  cmp -s "$icon_file" "$icon" || fail "the shortcut's icon \"$icon_location\" is not the program's icon"
else
  fail "no shortcut $shortcut"
fi
report "Start menu: Vantrel.lnk to vantrel.exe, with the program's icon"

command="\"${folder_win}vantrel.exe\" \"%1\""
for key in 'HKCU\Software\Classes\Applications\vantrel.exe' 'HKCU\Software\Classes\Vantrel.Drawing'; do
  value=$(reg_value "$key\\shell\\open\\command")
  [ "$value" = "$command" ] || fail "$key\\shell\\open\\command is \"$value\", expected \"$command\""
done
reg_value 'HKCU\Software\Classes\Applications\vantrel.exe\SupportedTypes' .dxf >/dev/null ||
  fail "vantrel.exe does not name .dxf among its supported types"
reg_value 'HKCU\Software\Classes\.dxf\OpenWithProgids' Vantrel.Drawing >/dev/null ||
  fail ".dxf does not list Vantrel.Drawing under OpenWithProgids"
value=$(reg_value 'HKCU\Software\Classes\.dxf')
[ "$value" = OtherCad.Drawing ] || fail "the default program of .dxf became \"$value\""
report "Open with: vantrel.exe and Vantrel.Drawing run $command; .dxf still opens with OtherCad.Drawing"

value=$(reg_value 'HKCU\Environment' PATH)
[ "$value" = "C:\\Tools;$folder_win" ] ||
  fail "the user's PATH is \"$value\", expected \"C:\\Tools;$folder_win\""
report "PATH: the user's own entries, then $folder_win"

# --- A console finds dxfcollapse.exe through the PATH.
mkdir "$work/console"
drawing="$corpus/bjnortier-dxf__threeDFaces"
cp "$drawing.dxf" "$work/console/part.dxf"
status=0
(cd "$work/console" && DISPLAY= wine cmd /c dxfcollapse.exe part.dxf flat.dxf </dev/null >/dev/null 2>&1) ||
  status=$?
[ "$status" -eq 0 ] || fail "dxfcollapse.exe part.dxf flat.dxf from a console: status $status"
cmp -s "$work/console/flat.dxf" "$drawing.collapsed" ||
  fail "the console's dxfcollapse.exe: flat.dxf is not $(basename "$drawing").collapsed"
report "console: dxfcollapse.exe found through the PATH, $(basename "$drawing").dxf collapsed byte for byte"

# --- The window, started from the Start menu and as "Open with" starts it.
if start_x_session; then
  source "$here/window_boxes.sh"
  # From the Start menu: the shortcut opens the window, and Alt+F4 closes it.
  DISPLAY=$DISPLAY wine start "$(win "$shortcut")" </dev/null >/dev/null 2>&1
  window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Vantrel Program$' | head -n1)
  if [ -n "$window" ]; then
    sleep 0.5
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
    xdotool key alt+F4
    for _ in $(seq 100); do
      xdotool search --onlyvisible --name '^Vantrel Program$' >/dev/null 2>&1 || break
      sleep 0.1
    done
    xdotool search --onlyvisible --name '^Vantrel Program$' >/dev/null 2>&1 &&
      fail "the window started from the Start menu did not close with Alt+F4"
  else
    fail "the Start-menu shortcut showed no window \"Vantrel Program\""
  fi
  report "Start menu: the shortcut starts vantrel.exe; Alt+F4 closes it"

  drawing="$corpus/bjnortier-dxf__threeDFaces"
  mkdir "$work/drawings"
  cp "$drawing.dxf" "$work/drawings/plan.dxf"
  # The registered command, with the drawing's name for %1.
  executable=$(unix "$(sed -E 's/^"([^"]*)".*/\1/' <<<"$command")")
  (cd "$work/drawings" && exec wine "$executable" "$(win "$work/drawings/plan.dxf")") &
  program_pid=$!
  window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Vantrel Program$' | head -n1)
  if [ -n "$window" ]; then
    sleep 0.5
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
    click 16 160 89 33 # Collapse
    output="$work/drawings/plan Collapsed.dxf"
    for _ in $(seq 100); do
      cmp -s "$output" "$drawing.collapsed" 2>/dev/null && break
      sleep 0.1
    done
    cmp -s "$output" "$drawing.collapsed" ||
      fail "the installed window: no byte-exact \"plan Collapsed.dxf\" after Collapse"
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
    xdotool key alt+F4
    for _ in $(seq 100); do
      kill -0 "$program_pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$program_pid" 2>/dev/null; then
      fail "the installed window still runs after Alt+F4"
    else
      status=0
      wait "$program_pid" || status=$?
      [ "$status" -eq 0 ] || fail "the installed window ended with exit code $status"
    fi
    program_pid=
  else
    fail "the installed vantrel.exe showed no window \"Vantrel Program\""
  fi
  report "window: the installed vantrel.exe, started by the Open with command, collapsed" \
    "plan.dxf into \"plan Collapsed.dxf\" and closed with exit code 0"
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  program_pid=
  # Wine's desktop process ends with the server, before its X server goes.
  wineserver --kill
  stop_x_session
else
  fail "no X server to start the installed window in"
fi

# --- A later version over it.
newer_version=$(msiinfo export "$newer" Property | tr -d '\r' | sed -n 's/^ProductVersion\t//p')
status=0
DISPLAY= wine msiexec /i "$(win "$newer")" /qn </dev/null >/dev/null 2>&1 || status=$?
wineserver --wait
[ "$status" -eq 0 ] || stop "msiexec /i of the later version $newer_version ended with status $status"
products=$(wine reg query 'HKCU\Software\Microsoft\Installer\Products' 2>/dev/null | tr -d '\r' |
  grep -c '^HKEY_.*\\Products\\.')
[ "$products" -eq 1 ] || fail "$products products registered after the upgrade, expected 1"
versions=$(wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Installer\UserData' /s 2>/dev/null |
  tr -d '\r' | sed -n 's/^ *DisplayVersion *REG_SZ *//p' | tr '\n' ' ')
[ "$versions" = "$newer_version " ] || fail "versions registered after the upgrade: \"$versions\""
for file in vantrel.exe dxfcollapse.exe README.txt LICENSE.txt; do
  cmp -s "$folder/$file" "$packed/$file" || fail "after the upgrade $file is missing or changed"
done
[ -f "$shortcut" ] || fail "after the upgrade the shortcut is missing"
reg_value 'HKCU\Software\Classes\.dxf\OpenWithProgids' Vantrel.Drawing >/dev/null ||
  fail "after the upgrade .dxf no longer lists Vantrel.Drawing"
# Wine leaves an empty entry where the old version's folder was (see the removal below).
entries=$(reg_value 'HKCU\Environment' PATH | tr ';' '\n' | grep -v '^$' | tr '\n' ';')
[ "$entries" = "C:\\Tools;$folder_win;" ] ||
  fail "after the upgrade the PATH's entries are \"$entries\", expected C:\\Tools and the folder once"
report "upgrade: $newer_version installed over it replaces it; files, shortcut, Open with and" \
  "the folder once on the PATH"

# --- Removed quietly: nothing of it left.
started=$(now_ms)
status=0
DISPLAY= wine msiexec /x "$(win "$newer")" /qn </dev/null >/dev/null 2>&1 || status=$?
wineserver --wait
[ "$status" -eq 0 ] || stop "msiexec /x ended with status $status"
echo "removed with msiexec /x /qn in $(seconds_since "$started") s"

[ -e "$folder" ] && fail "the program's folder is left: $(ls -A "$folder" | tr '\n' ' ')"
[ -e "$local_app_data/Programs" ] && fail "an empty %LOCALAPPDATA%\\Programs is left"
[ -e "$shortcut" ] && fail "the shortcut is left"
for key in 'HKCU\Software\Vantrel' 'HKCU\Software\Classes\Applications\vantrel.exe' \
  'HKCU\Software\Classes\Vantrel.Drawing' 'HKCU\Software\Classes\.dxf\OpenWithProgids'; do
  key_exists "$key" && fail "the registry key $key is left"
done
value=$(reg_value 'HKCU\Software\Classes\.dxf')
[ "$value" = OtherCad.Drawing ] || fail "after removal .dxf opens with \"$value\""
# Wine's msiexec takes the folder out of the PATH but leaves the separator before it, once for
# each version removed ("C:\Tools;;"); Windows Installer takes both. Either way the user's own
# entries must stay as they were.
value=$(reg_value 'HKCU\Environment' PATH)
if [ "$value" != 'C:\Tools' ]; then
  if [[ "$value" =~ ^C:\\Tools\;+$ ]]; then
    echo "note: Wine left the PATH as \"$value\" (its msiexec keeps the separators)"
  else
    fail "after removal the user's PATH is \"$value\", expected \"C:\\Tools\""
  fi
fi

# Everything else as it was: the user's files, HKCU and HKLM\Software. Windows Installer's own
# places stay, empty: %APPDATA%\Microsoft\Installer, the keys under
# HKCU\Software\Microsoft\Installer and its UpgradeCodes and UserData keys in HKLM, as on any
# Windows where something was ever installed. The PATH's separator is the one above.
snapshot after
# changes BEFORE AFTER ALLOWED: the lines that appeared (+) or went (-), but for those ALLOWED
# (an extended regular expression) matches.
changes() {
  diff --unchanged-line-format= --old-line-format='-%L' --new-line-format='+%L' "$1" "$2" |
    grep -vxE "$3" | head -n 20
}
changed=$(changes "$work/before.files" "$work/after.files" '\+\./users/[^/]+/AppData/Roaming/Microsoft/Installer')
[ -z "$changed" ] || fail "files changed by installing and removing: $changed"
installer_keys='\+\[HKEY_CURRENT_USER\\Software\\Microsoft\\Installer(\\(Features|Products|UpgradeCodes))?\]'
installer_keys+='|\+\[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\'
installer_keys+='(UpgradeCodes|UserData(\\S-[0-9-]+(\\(Components|Products))?)?)\]'
for hive in hkcu hklm; do
  for moment in before after; do
    iconv -f UTF-16 -t UTF-8 "$work/$moment.$hive" | tr -d '\r' |
      sed 's/^"PATH"="C:\\\\Tools;*"$/"PATH"="C:\\\\Tools"/' >"$work/$moment.$hive.txt"
  done
  changed=$(changes "$work/before.$hive.txt" "$work/after.$hive.txt" "\\+|$installer_keys")
  [ -z "$changed" ] || fail "${hive^^} changed by installing and removing: $changed"
done
report "after removal: no file, folder, shortcut, registry key or PATH entry of it left;" \
  "the user's files, HKCU and HKLM\\Software as before"

[ "$failures" -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "the installer under Wine: all checks passed"
