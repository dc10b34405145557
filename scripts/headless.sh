#!/usr/bin/env bash
# Runs a command on a private headless X display (Xvfb) with a persistent wineserver for
# the given prefix, and always stops both afterwards.
# Usage: headless.sh PREFIX COMMAND [ARGS...]
set -eu
Root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=$1 WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
shift

Fifo=$(mktemp -u /tmp/quorvale-display.XXXXXX)
mkfifo "$Fifo"
# In a session of its own, so that a Ctrl+C meant for the command leaves the display to last.
setsid Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp >/dev/null 2>&1 3>"$Fifo" </dev/null &
XvfbPid=$!
read -r DisplayNumber <"$Fifo"
rm -f "$Fifo"
export DISPLAY=":$DisplayNumber"

Stop() {
    wineserver -k >/dev/null 2>&1 || true
    kill "$XvfbPid" 2>/dev/null || true
    wait "$XvfbPid" 2>/dev/null || true
}
trap Stop EXIT
trap 'exit 130' INT TERM

"$Root/scripts/wine-prefix.sh" "$WINEPREFIX"
wineserver -p </dev/null
# The session's first program starts Wine's background services, which inherit its output
# and outlive it; started here with the output elsewhere, they hold no pipe of the command
# (ctest would wait for such a pipe to close until the test's timeout).
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
Status=0
"$@" || Status=$?
exit $Status
