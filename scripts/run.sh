#!/usr/bin/env bash
# Starts the clock under Wine and says where: on the user's display when there is one that
# answers; otherwise on a display of its own (Xvfb), keeping a fresh picture of the clock's
# window at the path it prints. Runs until the clock's window is closed or Ctrl+C; then says
# that the clock (and its display) stopped, once no process of them is left.
# RUN_PREFIX and RUN_PICTURE (build/wine-shot, build/screenshot.png), for its own test: the Wine
# prefix and the picture without a display.
set -eu
Root=$(cd "$(dirname "$0")/.." && pwd)
Exe=$Root/dist/Quorvale.exe
. "$Root/scripts/wine-env.sh"
[ -f "$Exe" ] || { echo "run: $Exe is missing; run make first" >&2; exit 1; }

# The processes of the Wine prefix, Xvfb among them (scripts/headless.sh starts it with the
# prefix in its environment).
ProcessesOf() {
    local Process
    for Process in /proc/[0-9]*; do
        case ${Process#/proc/} in "$$" | "$BASHPID") continue ;; esac
        InPrefix "${Process#/proc/}" "$1" && echo "${Process#/proc/}"
    done
    return 0
}

# After the clock: waits up to 10 s for the processes of the prefix to end, and says what
# happened.
Finish() {
    local Prefix=$1 What=$2 Status=$3 Interrupted=$4 Left Deadline=$((SECONDS + 10))
    while Left=$(ProcessesOf "$Prefix") && [ -n "$Left" ] && [ "$SECONDS" -lt "$Deadline" ]; do
        sleep 0.2
    done
    if [ -n "$Left" ]; then
        # ps (procps) is not among what make run installs; without it, the pids alone.
        if command -v ps >/dev/null; then
            Left=$(echo $Left | xargs ps -o pid=,args= -p 2>/dev/null | tr '\n' ';')
        fi
        echo "run: still running after the clock ended: $Left" >&2
        exit 1
    fi
    if [ "$Interrupted" = 1 ]; then
        echo "run: stopped $What"
        exit 0
    fi
    if [ "$Status" = 0 ]; then
        echo "run: the clock's window was closed; $What ended"
    else
        echo "run: the clock ended with exit code $Status; so did $What" >&2
    fi
    exit "$Status"
}

Interrupted=0
trap 'Interrupted=1' INT TERM

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    # The user's own window manager draws the caption: no virtual desktop.
    Prefix=$Root/build/wine-run
    export WINEPREFIX="$Prefix"
    "$Root/scripts/wine-prefix.sh" "$WINEPREFIX" --own-desktop
    echo "run: started the clock, dist/Quorvale.exe, under Wine on display $DISPLAY"
    echo "run: close its window or press Ctrl+C to stop it"
    # Wine takes no SIGINT for a program with a window: on Ctrl+C the clock is ended here.
    wine "$Exe" &
    Clock=$!
    trap 'Interrupted=1; kill $Clock 2>/dev/null' INT TERM
    Status=0
    wait "$Clock" || Status=$?
    # A trapped signal ends the wait before the clock has ended.
    while kill -0 "$Clock" 2>/dev/null; do
        Status=0
        wait "$Clock" || Status=$?
    done
    # Wine's services of the prefix would otherwise linger a few seconds.
    wineserver -k 2>/dev/null || true
    Finish "$Prefix" "the clock" "$Status" "$Interrupted"
fi

if [ -n "${DISPLAY:-}" ]; then
    echo "run: display $DISPLAY does not answer; the clock runs on a display of its own"
    DISPLAY= "$Root/scripts/install-deps.sh" run
fi
Prefix=${RUN_PREFIX:-$Root/build/wine-shot}
Shot=${RUN_PICTURE:-$Root/build/screenshot.png}
Status=0
"$Root/scripts/headless.sh" "$Prefix" bash -c '
    Root=$1 Exe=$2 Shot=$3
    . "$Root/scripts/clock-picture.sh"
    Started=$SECONDS
    wine "$Exe" &
    Clock=$!
    trap "kill $Clock 2>/dev/null; wait $Clock; exit 0" INT TERM
    echo "run: started the clock, dist/Quorvale.exe, under Wine on Xvfb $DISPLAY, a display of its own, as there is none here"
    WaitForClockWindow "$Clock" run || { kill $Clock 2>/dev/null; wait $Clock; exit 1; }
    TakeClockPicture "$Shot"
    echo "run: the clock shows (after $((SECONDS - Started)) s); a picture of its window, renewed every 2 s: $Shot"
    echo "run: press Ctrl+C to stop it"
    while kill -0 "$Clock" 2>/dev/null; do
        sleep 2
        TakeClockPicture "$Shot" 2>/dev/null || true
    done
    wait "$Clock"
' run "$Root" "$Exe" "$Shot" || Status=$?
Finish "$Prefix" "the clock and its display (Xvfb)" "$Status" "$Interrupted"
