#!/usr/bin/env bash
# Sets everything up (scripts/setup.sh) and runs every test: the suite, the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of each fuzz target.
# Usage: scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
ctest --test-dir build --output-on-failure -j2
scripts/sanitize.sh
scripts/fuzz.sh 30
