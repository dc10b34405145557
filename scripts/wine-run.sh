#!/usr/bin/env bash
# Runs a Windows program under the project's test prefix: wine-run.sh PROGRAM [ARGS...]
# (the emulator through which ctest starts the Windows test programs), watched by
# test-watch.py, which fails the test at once when the program or something it started holds on.
set -eu
Root=$(cd "$(dirname "$0")/.." && pwd)
. "$Root/scripts/wine-env.sh"
export WINEPREFIX="${WINEPREFIX:-$Root/build/wine-test}"
"$Root/scripts/wine-prefix.sh" "$WINEPREFIX"
exec "$Root/scripts/test-watch.py" wine "$@"
