#!/usr/bin/env bash
# Runs a Windows program under the project's test prefix: wine-run.sh PROGRAM [ARGS...]
# (the emulator through which ctest starts the Windows test programs), watched by
# test-watch.py, which fails the test at once when the program or something it started holds on.
# The prefix is WINEPREFIX (scripts/headless.sh gives it), else build/wine-test-1; a test that
# needs a desktop of its own runs on the one ctest allocated it, which test-watch.py gives it.
set -eu
Root=$(cd "$(dirname "$0")/.." && pwd)
. "$Root/scripts/wine-env.sh"
export WINEPREFIX="${WINEPREFIX:-$Root/build/wine-test-1}"
[ "${QUORVALE_NEEDS_DESKTOP:-}" = 1 ] || "$Root/scripts/wine-prefix.sh" "$WINEPREFIX"
exec "$Root/scripts/test-watch.py" wine "$@"
