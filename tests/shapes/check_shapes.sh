#!/usr/bin/env bash
# Runs dxfcollapse (which keeps shapes by default) on the shape drawings and on the corpus, and
# checks with plan_view.py that every entity still lies where it lay seen from above (by its
# features, and by its sampled plan view whatever type it became), except those its --report
# gives up (not kept), which must be among those no rewriting of values can keep (a tilted
# extrusion on an entity drawn in its own coordinate system, a mirrored MTEXT or dimension) and
# make the run end with status 4. FIXTURES_DIR/binary/ holds the same drawings in binary
# form (made by bench/dxf_to_binary), which are checked the same way.
# On the shape drawings it also runs the plain collapse (--plain) and checks that exactly the
# mirrored entities move there. First it checks the checker: it must accept the drawings
# corrected by hand in FIXTURES_DIR/corrected/.
#
# Usage: check_shapes.sh DXFCOLLAPSE FIXTURES_DIR CORPUS_DIR
# Needs python3-ezdxf (/usr/bin/python3). A drawing that ezdxf cannot read is skipped.
set -euo pipefail
dxfcollapse=$1 fixtures=$2 corpus=$3

here=$(cd "$(dirname "$0")" && pwd)
checker=(/usr/bin/python3 "$here/plan_view.py")
if ! /usr/bin/python3 -c "import ezdxf" 2>/dev/null; then
  echo "python3-ezdxf is not installed (scripts/install_packages.sh test)" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-shapes.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
fail() {  # NAME WHAT [DETAILS]
  echo "FAIL $1: $2"
  if (($# > 2)) && [[ -n $3 ]]; then
    printf '%s\n' "$3" | head -n 20 | sed 's/^/      /'
  fi
  failures=$((failures + 1))
}

for corrected in "$fixtures"/corrected/*.dxf; do
  name=corrected/$(basename "$corrected")
  if report=$("${checker[@]}" same "$fixtures/$(basename "$corrected")" "$corrected" 2>&1); then
    echo "ok   $name: the checker accepts the drawing corrected by hand"
  else
    fail "$name" "the checker rejects the drawing corrected by hand" "$report"
  fi
done

runs=0
check() {  # DRAWING NAME IS_FIXTURE
  local input=$1 name=$2 fixture=$3
  runs=$((runs + 1))
  local output=$work/$runs-keep.dxf plain=$work/$runs-plain.dxf report status expected=0

  if ! report=$("${checker[@]}" same "$input" "$input" 2>&1); then
    echo "skip $name: ezdxf cannot read it (${report%%$'\n'*})"
    return
  fi
  local tilted="" json=$work/$runs.json not_kept handle
  tilted=$("${checker[@]}" unkept "$input" 2>&1) || true

  status=0
  report=$("$dxfcollapse" --report="$json" "$input" "$output" 2>&1) || status=$?
  if [[ ! -f $output || ! -f $json ]]; then
    fail "$name" "dxfcollapse ended with status $status and wrote no output or no report" \
      "$report"
    return
  fi
  # status 4 exactly when the report gives up an entity, and only one that no rewriting of
  # values can keep (plan_view.py unkept lists it)
  not_kept=$(/usr/bin/python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import plan_view
print(" ".join(h for h, o in plan_view.report_outcomes(sys.argv[2]).items() if o == "not kept"))' \
    "$here" "$json")
  [[ -n $not_kept ]] && expected=4
  if ((status != expected)); then
    fail "$name" "dxfcollapse ended with status $status, expected $expected" \
      "$report"$'\n'"${tilted:+cannot be kept: $tilted}"
    return
  fi
  for handle in $not_kept; do
    if ! grep -qi " $handle: extrusion" <<<"$tilted"; then
      fail "$name" "entity $handle is reported not kept, but its shape can be kept" "$report"
      return
    fi
  done
  if ! report=$("${checker[@]}" same "$input" "$output" 2>&1); then
    fail "$name" "entities moved although shapes are kept" "$report"
    return
  fi
  local summary=${report##*$'\n'}
  # the same by sampled plan views, whatever type an entity became
  if ! report=$("${checker[@]}" sampled --report "$json" "$input" "$output" 2>&1); then
    fail "$name" "sampled plan views moved although the report keeps them" "$report"
    return
  fi
  summary+="; ${report##*$'\n'}"
  if [[ $fixture == yes ]]; then
    local plain_report
    status=0
    plain_report=$("$dxfcollapse" --plain "$input" "$plain" 2>&1) || status=$?
    if ((status != 0)); then
      fail "$name" "dxfcollapse --plain ended with status $status" "$plain_report"
      return
    fi
    if ! plain_report=$("${checker[@]}" moved --strict "$input" "$plain" 2>&1); then
      fail "$name" "the plain collapse does not move exactly the mirrored entities" \
        "$(grep UNEXPECTED <<<"$plain_report" || true)"
      return
    fi
    summary+="; plain collapse: $(grep -c ": moved by" <<<"$plain_report" || true) moved"
  fi
  echo "ok   $name (status $expected): $summary"
}

for drawing in "$fixtures"/*.dxf; do
  check "$drawing" "shapes/$(basename "$drawing")" yes
done
for drawing in "$fixtures"/binary/*.dxf; do
  check "$drawing" "shapes/binary/$(basename "$drawing")" yes
done
for drawing in "$corpus"/*.dxf; do
  check "$drawing" "corpus/$(basename "$drawing")" no
done

if ((failures)); then
  echo "$failures of the checks above failed"
  exit 1
fi
echo "every drawing keeps its plan view under dxfcollapse's default"
