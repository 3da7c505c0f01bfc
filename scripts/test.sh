#!/usr/bin/env bash
# Installs what testing needs, builds, and runs every test in phases: the build, the suite, the
# suite again under AddressSanitizer and UndefinedBehaviorSanitizer, a short run of each fuzz
# target, the Debian package, and the Windows programs cross-built and run under Wine. Each phase prints a heading and its duration; the last line
# is the verdict, "N passed, M failed", and the exit status is 0 only when nothing failed.
#
# The verdict counts the CTest tests of both suites, each fuzz target and each check of the
# package test; a phase that fails without naming a failed test (a build that breaks) counts as
# one failure. Skipped tests are listed with their reasons and counted apart.
#
# Usage: scripts/test.sh [--quick]
#   --quick  the build and the suite only, for day-to-day work
set -euo pipefail
cd "$(dirname "$0")/.."

quick=false
case ${1:-} in
  "") ;;
  --quick) quick=true ;;
  *)
    echo "usage: scripts/test.sh [--quick]" >&2
    exit 2
    ;;
esac

logs=build/test-logs
passed=0
failed=0
skipped=0
summary=()

# Prints |seconds| as "1 min 05 s" or "42 s".
duration() {
  local s=$1
  if ((s >= 60)); then printf '%d min %02d s' $((s / 60)) $((s % 60)); else printf '%d s' "$s"; fi
}

# Adds the counts of a CTest run, whose output is in |log| and whose files are in |build_dir|,
# and prints the reason of every skipped test. Returns 1 when the log holds no CTest summary.
count_ctest() {
  local log=$1 build_dir=$2 line total fails skips
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n1) ||
    return 1
  fails=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$line")
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  mapfile -t skipped_names < <(sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \(Skipped\)$/\1/p' "$log")
  skips=${#skipped_names[@]}
  passed=$((passed + total - fails - skips))
  failed=$((failed + fails))
  skipped=$((skipped + skips))
  local name
  for name in "${skipped_names[@]}"; do
    echo "skipped: $name"
    skip_reason "$name" "$build_dir/Testing/Temporary/LastTest.log" | sed 's/^/    /'
  done
}

# Prints why the test |name| skipped, from the full output CTest keeps in |last_log|: for a
# GoogleTest test the message after "Skipped", otherwise the last lines of its output.
skip_reason() {
  local name=$1 last_log=$2 output reason
  output=$(awk -v name="$name" '
    /^[0-9]+\/[0-9]+ Test: / { current = substr($0, index($0, "Test: ") + 6) }
    current == name && /^<end of output>/ { inside = 0 }
    current == name && inside == 2 { print }
    current == name && inside == 1 { inside = 2 }  # the rule under "Output:"
    current == name && /^Output:/ { inside = 1 }' "$last_log")
  reason=$(awk '/^\[  SKIPPED \]/ { exit } on { print } /: Skipped$/ { on = 1 }' <<<"$output")
  if [ -n "$reason" ]; then echo "$reason"; else tail -n 3 <<<"$output"; fi
}

# Runs one phase: prints its heading, runs |command...| with its output shown and kept in
# build/test-logs/<key>.log, times it, and counts its results as |kind| says: ctest:<build
# folder>, fuzz, checks (the package test's) or none.
run_phase() {
  local key=$1 title=$2 kind=$3
  shift 3
  local log=$logs/$key.log start status=0 before_failed=$failed elapsed
  echo
  echo "==== $title"
  start=$(date +%s)
  "$@" 2>&1 | tee "$log" || status=$?
  elapsed=$(($(date +%s) - start))
  case $kind in
    ctest:*) count_ctest "$log" "${kind#ctest:}" || true ;;
    fuzz) count_fuzz "$log" || true ;;
    checks) count_checks "$log" || true ;;
  esac
  if ((status != 0)) && ((failed == before_failed)); then
    failed=$((failed + 1))  # it failed without a failed test to show for it
  fi
  local result=ok
  ((status == 0)) || result="FAILED (status $status)"
  echo "---- $title: $result, $(duration "$elapsed")"
  summary+=("$(printf '%-18s %-24s %s' "$title" "$result" "$(duration "$elapsed")")")
  return "$status"
}

# fuzz.sh ends with a table: target, executions, seconds, exec/s, result.
count_fuzz() {
  local rows
  rows=$(awk '/^target +executions/ { on = 1; next } on && NF { print $NF == "ok" ? "ok" : "x" }' \
    "$1")
  [ -n "$rows" ] || return 1
  passed=$((passed + $(grep -c '^ok$' <<<"$rows" || true)))
  failed=$((failed + $(grep -c '^x$' <<<"$rows" || true)))
}

# package_test.sh prints "ok    ..." or "FAIL  ..." for every check.
count_checks() {
  local ok fail
  ok=$(grep -c '^ok    ' "$1" || true)
  fail=$(grep -c '^FAIL  ' "$1" || true)
  ((ok + fail)) || return 1
  passed=$((passed + ok))
  failed=$((failed + fail))
}

# Called where errexit does not apply (a phase's status is tested), hence the chain.
build_everything() {
  scripts/install_packages.sh test &&
    cmake -S . -B build -G Ninja -DVANTREL_TESTS=ON -DVANTREL_WERROR=ON >/dev/null &&
    cmake --build build
}

mkdir -p "$logs"
total_start=$(date +%s)
if run_phase build "Build" none build_everything; then
  # The quick suite leaves out the minutes-long large-drawing test.
  suite_filter=()
  ! $quick || suite_filter=(-LE large)
  run_phase suite "Suite" ctest:build ctest --test-dir build --output-on-failure -j2 \
    "${suite_filter[@]}" || true
  if ! $quick; then
    # The desktop program's tests run on Qt's offscreen platform in the sanitizer build too.
    run_phase sanitize "Sanitizer suite" ctest:build-asan scripts/sanitize.sh || true
    run_phase fuzz "Fuzzing" fuzz scripts/fuzz.sh 30 || true
    run_phase packages "Packages" checks scripts/package_test.sh build || true
    run_phase windows "Windows" ctest:build-win scripts/windows.sh || true
  fi
fi

echo
echo "==== Summary"
printf '%s\n' "${summary[@]}"
echo "total: $(duration $(($(date +%s) - total_start)))"
((skipped == 0)) || echo "$skipped skipped (each listed above with its reason)"
echo "$passed passed, $failed failed"
((failed == 0))
