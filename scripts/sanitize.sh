#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and
# runs the whole test suite there; any sanitizer report (a memory error, undefined behaviour or
# a leak) fails the test that made it. The desktop program's tests run on Qt's offscreen
# platform unless QT_QPA_PLATFORM says otherwise; Qt itself is not instrumented. Then runs the
# tests of the save's helper threads built with ThreadSanitizer into build-tsan/.
# Usage: scripts/sanitize.sh [CTEST_ARGUMENTS...], e.g. scripts/sanitize.sh -R LineList
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-asan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTREL_SANITIZE=address,undefined -DVANTREL_WERROR=ON >/dev/null
cmake --build "$build"

# Any report aborts the process, so a test that runs a program and expects a failure status
# from it cannot take a sanitizer's exit status for that failure.
# - allocator_may_return_null: an allocation that cannot be met returns null, as the C library's
#   would, so the program's own out-of-memory handling runs instead of the sanitizer's abort.
# - verify_asan_link_order=0: the fault-injection tests preload a shim ahead of the runtime.
# - the suppressions name leaks of system libraries that Qt loads, not of our code.
asan=(
  halt_on_error=1 abort_on_error=1 detect_leaks=1 detect_stack_use_after_return=1
  check_initialization_order=1 strict_init_order=1 allocator_may_return_null=1
  verify_asan_link_order=0
)
ASAN_OPTIONS=$(IFS=:; echo "${asan[*]}")
export ASAN_OPTIONS
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/sanitize.supp:print_suppressions=0
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# The large-drawing test runs under an address-space limit, which the sanitizers' own
# reservations cannot meet; it runs in the plain suite.
ctest --test-dir "$build" --output-on-failure -j2 -LE large "$@"

# The helper threads under ThreadSanitizer, in a build of their own (build-tsan/): the tests that
# run the stage and output threads against one-thread saves, the windows' Collapse command, whose
# report the stage's thread fills, and the load's walk of a text's second half.
tsan_build=build-tsan
cmake -S . -B "$tsan_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTREL_SANITIZE=thread -DVANTREL_WERROR=ON >/dev/null
cmake --build "$tsan_build" --target save_threads_test collapse_command_test line_list_test
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
"$tsan_build/tests/save_threads_test"
"$tsan_build/tests/collapse_command_test" --gtest_filter='*Warning*:*Finished*'
"$tsan_build/tests/line_list_test" --gtest_filter='*InHalves*'
