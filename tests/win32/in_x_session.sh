#!/usr/bin/env bash
# Runs a command in an X server of its own (Xvfb with openbox) and passes on its exit status:
# Wine makes windows only where there is a display.
# Usage: in_x_session.sh COMMAND [ARGUMENT]...
set -uo pipefail
source "$(dirname "$0")/../ui/x_session.sh"
trap stop_x_session EXIT
start_x_session || exit 1
"$@"
