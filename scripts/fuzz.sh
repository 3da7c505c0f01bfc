#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for a bounded time,
# failing when one of them finds a crash, a sanitizer report or a broken check.
#
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
#   SECONDS_PER_TARGET  default 30; for a long run give, say, 3600
#   TARGET              line_list, group_code, collapse or binary_dxf; default all four
#
# What each target finds worth keeping grows build-fuzz/corpus/<target>/, so later runs start
# from there. Inputs under fuzz/regressions/<target>/ (ones that once failed) run first.
# Needs clang++ with its libFuzzer runtime (Debian: clang, libclang-rt-14-dev).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]" >&2
  exit 2
fi
shift $(($# > 0 ? 1 : 0))
targets=("$@")
((${#targets[@]})) || targets=(line_list group_code collapse binary_dxf)
for target in "${targets[@]}"; do
  if [ ! -f "fuzz/${target}_fuzzer.cc" ]; then
    echo "no fuzz target \"$target\" (there are line_list, group_code, collapse and binary_dxf)" >&2
    exit 2
  fi
done
if ! command -v clang++ >/dev/null; then
  echo "fuzzing needs clang++ and its libFuzzer runtime (Debian: clang libclang-rt-14-dev)" >&2
  exit 1
fi

build=build-fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTREL_FUZZ=ON -DVANTREL_TESTS=OFF -DVANTREL_GUI=OFF -DVANTREL_WERROR=ON >/dev/null
cmake --build "$build" --target fuzzers

# The drawings of the test data seed the targets that take whole files.
rm -rf "$build/seeds" && mkdir -p "$build/seeds/drawings" "$build/artifacts" "$build/logs"
cp tests/data/corpus/*.dxf "$build/seeds/drawings/"

# Any sanitizer report ends the run as a crash.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

failed=()
summary=()
for target in "${targets[@]}"; do
  fuzzer="$build/fuzz/${target}_fuzzer"
  log="$build/logs/$target.log"
  case $target in
    group_code) options=(-max_len=128 -dict=fuzz/group_code.dict) seeds=() ;;
    binary_dxf) options=(-max_len=8192 -dict=fuzz/binary_dxf.dict) seeds=("$build/seeds/drawings") ;;
    *) options=(-max_len=8192 -dict=fuzz/dxf.dict) seeds=("$build/seeds/drawings") ;;
  esac

  shopt -s nullglob
  regressions=(fuzz/regressions/"$target"/*)
  shopt -u nullglob
  if ((${#regressions[@]})) && ! "$fuzzer" "${regressions[@]}" >"$log" 2>&1; then
    echo "== $target: an input under fuzz/regressions/$target/ fails again:"
    grep -E '^(\*\*\* check failed|==[0-9]+==ERROR|SUMMARY|Running: )' "$log" || tail -n 30 "$log"
    failed+=("$target")
    summary+=("$(printf '%-12s %12s %9s %8s  %s' "$target" - - - "regression fails")")
    continue
  fi

  mkdir -p "$build/corpus/$target"
  echo "== $target: fuzzing for $seconds s"
  start=$(date +%s%N)
  status=0
  "$fuzzer" "${options[@]}" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target-" \
    "$build/corpus/$target" "fuzz/seeds/$target" "${seeds[@]}" >"$log" 2>&1 || status=$?
  elapsed_ms=$((($(date +%s%N) - start) / 1000000))
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  if [ -z "$runs" ]; then  # a crash ends the run before the final stats
    runs=$(grep -Eo '^#[0-9]+' "$log" | tail -n 1 | tr -d '#')
  fi
  runs=${runs:-0}
  rate=$((runs * 1000 / (elapsed_ms > 0 ? elapsed_ms : 1)))
  elapsed=$((elapsed_ms / 1000)).$((elapsed_ms % 1000 / 100))
  result=ok
  if ((status != 0)); then
    result="FAILED (status $status)"
    failed+=("$target")
    echo "== $target found a failure:"
    grep -E '^(\*\*\* check failed|==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$log" || tail -n 30 "$log"
    artifact=$(sed -n 's/.*Test unit written to //p' "$log" | tail -n 1)
    if [ -n "$artifact" ]; then
      echo "   input: $artifact"
      echo "   again: $fuzzer $artifact"
      echo "   keep:  cp $artifact fuzz/regressions/$target/"
    fi
    echo "   log:   $log"
  fi
  summary+=("$(printf '%-12s %12d %9s %8d  %s' "$target" "$runs" "$elapsed" "$rate" "$result")")
done

echo
printf '%-12s %12s %9s %8s  %s\n' target executions seconds exec/s result
printf '%s\n' "${summary[@]}"
if ((${#failed[@]})); then
  echo "Fuzzing failed: ${failed[*]}" >&2
  exit 1
fi
