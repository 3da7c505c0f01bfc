#!/usr/bin/env bash
# The full set-up for working on the project: installs what building and every test need
# (scripts/install_packages.sh test) and builds everything, tests included, into build/.
# Quick when everything is there already. Usage: scripts/setup.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install_packages.sh test
cmake -S . -B build -G Ninja -DVANTREL_TESTS=ON -DVANTREL_WERROR=ON >/dev/null
cmake --build build
