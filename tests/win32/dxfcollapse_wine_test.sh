#!/usr/bin/env bash
# dxfcollapse.exe as a real process under Wine: every drawing of the corpus collapses byte for
# byte into its expected output; refusals, wrong arguments and failures give their exit
# statuses and leave no file behind; --batch proposes names by the Windows rules; names outside
# any 8-bit code page work; a large drawing's progress shows on a console and nowhere else.
# Usage: dxfcollapse_wine_test.sh <dxfcollapse.exe> <corpus folder>   (WINEPREFIX from the caller)
set -uo pipefail
program=$(realpath "${1:?usage: dxfcollapse_wine_test.sh <dxfcollapse.exe> <corpus folder>}")
corpus=$(realpath "${2:?usage: dxfcollapse_wine_test.sh <dxfcollapse.exe> <corpus folder>}")
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
win() { winepath -w "$1" 2>/dev/null; }
# Runs dxfcollapse.exe in the work folder; its exit status in $status, its error output in $err.
run() {
  status=0
  err=$(cd "$work" && DISPLAY= wine "$program" "$@" 2>&1 >/dev/null) || status=$?
}
# The first line of $err, without the CR that the program's text mode adds.
first_line() {
  local line=${err%%$'\n'*}
  printf '%s' "${line%$'\r'}"
}
expect_status() {
  [ "$status" -eq "$1" ] || fail "$2: exit status $status, expected $1 ($err)"
}

# The corpus, by absolute Windows names, under the plain rule that its .collapsed files hold.
count=0
for input in "$corpus"/*.dxf; do
  base=$(basename "$input" .dxf)
  if [ ! -f "$corpus/$base.collapsed" ]; then
    # A binary drawing, which the tool refuses to touch.
    run "$(win "$input")" "$(win "$work/$base.out.dxf")"
    expect_status 3 "$base"
    [[ "$err" == *"Binary DXF files cannot be collapsed"* ]] || fail "$base: \"$err\""
    continue
  fi
  output="$work/$base.out.dxf"
  run --plain "$(win "$input")" "$(win "$output")"
  expect_status 0 "$base"
  cmp -s "$output" "$corpus/$base.collapsed" || fail "$base: output differs from $base.collapsed"
  count=$((count + 1))
done
echo "corpus: $count drawings collapsed byte for byte"

first=$(ls "$corpus"/*.collapsed | head -n1)
first="${first%.collapsed}.dxf"
cp "$first" "$work/part.dxf"

# Refusals: status 1, nothing written.
run "" out.dxf
expect_status 1 "an empty name"
run part.dxf PART.DXF
expect_status 1 "the same name in another case"
run missing.dxf out.dxf
expect_status 1 "a missing input"
printf 'mine' >"$work/taken.dxf"
run part.dxf taken.dxf
expect_status 1 "an existing output"
[ "$(cat "$work/taken.dxf")" = mine ] || fail "the existing output was changed"
# The tool looks names up itself, as files: a wildcard names none (the window's existence test
# is the one that takes wildcards).
run 'p*.dxf' wild.dxf
expect_status 1 "a wildcard input name"
[[ "$err" == "dxfcollapse: p*.dxf: "*"; not collapsed"* ]] || fail "wildcard input: \"$err\""
# Anything of the output's name is kept, a folder too.
mkdir "$work/folder.dxf"
run part.dxf folder.dxf
expect_status 1 "an output that names a folder"
[[ "$err" == "dxfcollapse: folder.dxf: exists; not overwritten"* ]] || fail "folder output: \"$err\""
echo "refusals: status 1, no file replaced"

# Wrong arguments: status 2, and the problem named by the tool as "dxfcollapse", also when it is
# started by a path that holds letters outside ASCII.
run part.dxf
expect_status 2 "one name only"
run --no-such-option part.dxf out.dxf
expect_status 2 "an unknown option"
[ "$(first_line)" = "dxfcollapse: unrecognized option '--no-such-option'" ] ||
  fail "an unknown long option: \"$err\""
moved="$work/Zeichnungen Ü"
mkdir "$moved"
cp "$program" "$moved/dxfcollapse.exe"
real_program=$program
program="$moved/dxfcollapse.exe"
run -x part.dxf out.dxf
expect_status 2 "an unknown short option"
[ "$(first_line)" = "dxfcollapse: invalid option -- 'x'" ] || fail "an unknown option: \"$err\""
run --batch=yes part.dxf
expect_status 2 "an argument to --batch"
[ "$(first_line)" = "dxfcollapse: option '--batch' doesn't allow an argument" ] ||
  fail "an argument to --batch: \"$err\""
program=$real_program
rm -r "$moved"
while IFS= read -r line; do
  line=${line%$'\r'}
  [[ $line == "dxfcollapse: "* || $line == "Usage: "* || $line == "  or: "* ||
    $line == "Try 'dxfcollapse --help'"* ]] || fail "a line of the usage message: \"$line\""
done <<<"$err"
echo "wrong arguments: status 2, every problem named by \"dxfcollapse: \""

# Failures: status 3, and no output nor temporary file left.
before=$(ls -A "$work" | wc -l)
run part.dxf 'missing\out.dxf'
expect_status 3 "an output in a missing folder"
printf '0\r\nLINE\r\n30\r\n' >"$work/cut.dxf"
run cut.dxf cut-out.dxf
expect_status 3 "a drawing ending with a group code without its value"
[ -e "$work/cut-out.dxf" ] && fail "a failed run left its output"
leftovers=$(ls -A "$work" | grep -c '^~vantrel' || true)
[ "$leftovers" -eq 0 ] || fail "$leftovers temporary files left after failures"
echo "failures: status 3, nothing left behind"

# --batch with Windows names: the extension replaced after the last '\', ':' or '.'.
mkdir "$work/My.Drawings"
cp "$first" "$work/My.Drawings/plan"
cp "$first" "$work/My.Drawings/PLAN.OLD.DXF"
run --plain --batch 'My.Drawings\plan' "$(win "$work/My.Drawings/PLAN.OLD.DXF")"
expect_status 0 "--batch"
for proposed in "plan Collapsed.dxf" "PLAN.OLD Collapsed.dxf"; do
  cmp -s "$work/My.Drawings/$proposed" "$corpus/$(basename "$first" .dxf).collapsed" ||
    fail "--batch: no byte-exact \"$proposed\""
done
echo "--batch: Windows names proposed and written"

# Names outside the 8-bit code page, both ways.
cp "$first" "$work/μέρος.dxf"
run --plain "μέρος.dxf" "図面.dxf"
expect_status 0 "Greek and Japanese names"
cmp -s "$work/図面.dxf" "$corpus/$(basename "$first" .dxf).collapsed" ||
  fail "no byte-exact output under a Japanese name"
echo "Greek and Japanese names: collapsed"

# The progress of a large drawing: on a console (Wine's, on a pseudo-terminal) the status line
# shows the bytes read and the time left while the drawing is saved; redirected to a file,
# nothing but what was always printed.
python3 - "$work/large.dxf" <<'PYTHON'
import sys
record = b"  0\r\nLINE\r\n  8\r\n0\r\n 10\r\n1.5\r\n 20\r\n2.5\r\n 30\r\n3.5\r\n"
with open(sys.argv[1], "wb") as out:
    out.write(record * (192 * 1024 * 1024 // len(record)))
PYTHON
terminal=$(cd "$work" && python3 - "$program" <<'PYTHON'
import os, pty, sys
pid, fd = pty.fork()
if pid == 0:
    os.environ.update(TERM="xterm", DISPLAY="")
    os.execvp("wine", ["wine", sys.argv[1], "large.dxf", "large-terminal.dxf"])
seen = b""
while True:
    try:
        data = os.read(fd, 65536)
    except OSError:
        break
    if not data:
        break
    seen += data
os.waitpid(pid, 0)
# What Wine's console adds around each character it draws: hiding and showing the cursor.
print(seen.replace(b"\x1b[?25l", b"").replace(b"\x1b[?25h", b"").decode("utf-8", "replace"))
PYTHON
)
if [[ $terminal =~ Saving\ File\ \([0-9]+%(,\ [0-9]+\ s\ left)?\) && $terminal == *"large.dxf: Finished"* ]]; then
  echo "a large drawing on a console: the save's progress shown"
else
  fail "a large drawing on a console: no progress of the save in \"${terminal:0:2000}\""
fi
[ "$(stat -c %s "$work/large-terminal.dxf")" -gt 0 ] || fail "a large drawing on a console: no output"
run large.dxf large-file.dxf
expect_status 0 "a large drawing, errors to a file"
[ -z "$err" ] || fail "a large drawing, errors to a file: \"${err:0:500}\""
rm -f "$work"/large*.dxf
echo "a large drawing, errors to a file: no progress"

[ "$failures" -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "dxfcollapse.exe under Wine: all checks passed"
