#!/usr/bin/env bash
# Runs a command on a private headless X display (Xvfb) with a persistent wineserver for
# the given prefix, and always stops both afterwards.
# Usage: headless.sh PREFIX COMMAND [ARGS...]
set -eu
Root=$(cd "$(dirname "$0")/.." && pwd)
. "$Root/scripts/wine-env.sh"
export WINEPREFIX="$1"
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
    exec 4>&-
    wineserver -k >/dev/null 2>&1 || true
    kill "$XvfbPid" 2>/dev/null || true
    wait "$XvfbPid" 2>/dev/null || true
}
trap Stop EXIT
trap 'exit 130' INT TERM

# Whether Wine's desktop process of this prefix runs.
DesktopRuns() {
    local Pid
    for Pid in $(pgrep -f '^C:.windows.system32.explorer\.exe /desktop'); do
        tr '\0' '\n' 2>/dev/null <"/proc/$Pid/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
    done
    return 1
}

"$Root/scripts/wine-prefix.sh" "$WINEPREFIX"
wineserver -p </dev/null
# Wine's background services and its desktop process are started by the first program that
# needs them and inherit that program's standard error; the desktop process also ends about a
# second after the last program that used it, and the next one starts it again. Started by a
# test, either holds that test's output open after the test has ended, and ctest waits for it
# until the test's timeout. So the first program is this one, with its output elsewhere: a
# console that waits for input until the run ends and keeps the desktop in use meanwhile.
KeeperInput=$(mktemp -u /tmp/quorvale-desktop.XXXXXX)
mkfifo "$KeeperInput"
wine cmd <"$KeeperInput" >/dev/null 2>&1 &
KeeperPid=$!
exec 4>"$KeeperInput"
rm -f "$KeeperInput"
Deadline=$((SECONDS + 60))
until DesktopRuns; do
    kill -0 "$KeeperPid" 2>/dev/null || { echo "headless: the console that keeps Wine's desktop ended" >&2; exit 1; }
    [ "$SECONDS" -lt "$Deadline" ] || { echo "headless: Wine's desktop did not start within 60 s" >&2; exit 1; }
    sleep 0.1
done
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
Status=0
"$@" 4>&- || Status=$?
exit $Status
