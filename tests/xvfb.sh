#!/usr/bin/env bash
# Runs a test on an X server of its own (1920 x 1080 at 96 dpi) and exits with
# the test's status; the server and its folder go with it. In place of
# xvfb-run, whose clean-up stops at a folder it failed to remove, before it
# stops its server, and then ends with a status of its own.
set -uo pipefail
source "$(dirname "$(realpath "$0")")/e2e/screen.sh"
dir=$(mktemp -d "${TMPDIR:-/tmp}/trimbola-xvfb.XXXXXX") || exit 1
XVFB_PID=''
trap '[[ -n $XVFB_PID ]] && kill "$XVFB_PID" 2>/dev/null; wait; rm -rf "$dir"' EXIT
start_xvfb "$dir" || exit 1
"$@"
