#!/usr/bin/env bash
# Runs a command on private headless desktops, and always ends them afterwards. A desktop is a
# display of its own (Xvfb), a Wine prefix and a persistent wineserver of its own, and Wine's
# desktop process of that prefix, kept running throughout.
# Usage: headless.sh PREFIX COMMAND [ARGS...]
#          one desktop, with PREFIX; the command gets its DISPLAY and WINEPREFIX.
#        headless.sh --desktops PREFIX COMMAND [ARGS...]
#          the test desktops, PREFIX-1 to PREFIX-N, for a ctest run that hands them out one per
#          test: N is QUORVALE_DESKTOPS, else the machine's (DesktopCount below). While the
#          command runs, build/headless-desktops.json is the resource file that the test
#          preset names, listing the desktops 1 to N, and the command has
#          QUORVALE_DESKTOP_<I>_DISPLAY and QUORVALE_DESKTOP_<I>_PREFIX of each, from which
#          scripts/test-watch.py gives a test the desktop that ctest allocated it; DISPLAY and
#          WINEPREFIX are the first desktop's, for the Windows tests that need none of their own.
#        headless.sh --desktop-prefixes PREFIX
#          only makes the test desktops' prefixes that are missing or of another Wine, and ends.
# The prefixes are made once (scripts/wine-prefix.sh: from one base, whose files they share) and
# kept; the desktops start side by side.
set -eu
Root=$(cd "$(dirname "$0")/.." && pwd)
. "$Root/scripts/wine-env.sh"

# The desktops that help on this machine, unless QUORVALE_DESKTOPS says: one per two of the
# cores this process may use (nproc, which taskset narrows), at least 2 and at most 6. The
# desktop tests mostly wait for the clock: on 2 cores 2 desktops took ctest from 116 s with one
# to 72 s (tests/README.md, "The desktops").
DesktopCount() {
    local Cores
    if [ -n "${QUORVALE_DESKTOPS:-}" ]; then
        case $QUORVALE_DESKTOPS in
        *[!0-9]* | 0*) echo "headless: QUORVALE_DESKTOPS=$QUORVALE_DESKTOPS is not a number of desktops (1 or more)" >&2; return 1 ;;
        esac
        echo "$QUORVALE_DESKTOPS"
        return 0
    fi
    Cores=$(nproc)
    Count=$((Cores / 2))
    [ "$Count" -ge 2 ] || Count=2
    [ "$Count" -le 6 ] || Count=6
    echo "$Count"
}

ResourceFile=
ResourcesWritten=
Mode=${1:-}
if [ "$Mode" = --desktop-prefixes ]; then
    set -- --desktops "$2" true
fi
if [ "${1:-}" = --desktops ]; then
    Count=$(DesktopCount)
    shift
    Prefixes=()
    for ((Desktop = 1; Desktop <= Count; Desktop++)); do
        Prefixes+=("$1-$Desktop")
    done
    ResourceFile=$Root/build/headless-desktops.json
else
    Prefixes=("$1")
fi
shift

XvfbPids=()
Servers=()
KeeperPids=()
KeeperInputs=()
Displays=()
Stop() {
    local Fd Prefix Pid Enders
    for Fd in "${KeeperInputs[@]}"; do
        exec {Fd}>&-
    done
    [ -z "$ResourcesWritten" ] || rm -f "$ResourceFile"
    # Each wineserver takes most of a second to end: all at once.
    Enders=()
    for Prefix in "${Servers[@]}"; do
        WINEPREFIX=$Prefix wineserver -k >/dev/null 2>&1 &
        Enders+=($!)
    done
    for Pid in "${Enders[@]}"; do
        wait "$Pid" || true
    done
    for Pid in "${XvfbPids[@]}"; do
        kill "$Pid" 2>/dev/null || true
    done
    for Pid in "${XvfbPids[@]}" "${KeeperPids[@]}"; do
        wait "$Pid" 2>/dev/null || true
    done
}
trap Stop EXIT
trap 'exit 130' INT TERM

# The displays, each of its own number, which Xvfb writes to the descriptor it is given; each
# in a session of its own, so that a Ctrl+C meant for the command leaves the display to last.
Fifos=()
for Prefix in "${Prefixes[@]}"; do
    Fifo=$(mktemp -u /tmp/quorvale-display.XXXXXX)
    mkfifo "$Fifo"
    Fifos+=("$Fifo")
    WINEPREFIX=$Prefix setsid Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp >/dev/null 2>&1 3>"$Fifo" </dev/null &
    XvfbPids+=($!)
done
for Fifo in "${Fifos[@]}"; do
    read -r DisplayNumber <"$Fifo"
    rm -f "$Fifo"
    Displays+=(":$DisplayNumber")
done

# Whether Wine's desktop process of the prefix runs.
DesktopRuns() {
    local Pid
    for Pid in $(pgrep -f '^C:.windows.system32.explorer\.exe /desktop'); do
        InPrefix "$Pid" "$1" && return 0
    done
    return 1
}

# Whether a wineserver of the prefix runs: another run's, on the same desktops. The same path
# seen from another root (make test-debian13's) is another prefix: the folder itself is compared.
ServerRuns() {
    local Pid Own
    Own=$(stat -L -c %d:%i "$1" 2>/dev/null) || return 1
    for Pid in $(pgrep wineserver); do
        InPrefix "$Pid" "$1" && [ "$(stat -L -c %d:%i "/proc/$Pid/root$1" 2>/dev/null)" = "$Own" ] && return 0
    done
    return 1
}

for Prefix in "${Prefixes[@]}"; do
    if ServerRuns "$Prefix"; then
        echo "headless: a wineserver of $Prefix runs already: another run uses these desktops; wait for it to end" >&2
        exit 1
    fi
done

# The prefixes that are not made yet, side by side.
Makers=()
for Index in "${!Prefixes[@]}"; do
    DISPLAY=${Displays[$Index]} "$Root/scripts/wine-prefix.sh" "${Prefixes[$Index]}" &
    Makers+=($!)
done
for Pid in "${Makers[@]}"; do
    wait "$Pid" || { echo "headless: a Wine prefix could not be made" >&2; exit 1; }
done
[ "$Mode" != --desktop-prefixes ] || exit 0

# Wine's background services and its desktop process are started by the first program that
# needs them and inherit that program's standard error; the desktop process also ends about a
# second after the last program that used it, and the next one starts it again. Started by a
# test, either holds that test's output open after the test has ended, and ctest waits for it
# until the test's timeout. So the first program of each desktop is this one, with its output
# elsewhere: a console that waits for input until the run ends and keeps the desktop in use
# meanwhile.
for Index in "${!Prefixes[@]}"; do
    export WINEPREFIX=${Prefixes[$Index]} DISPLAY=${Displays[$Index]}
    wineserver -p </dev/null || { echo "headless: the wineserver of $WINEPREFIX did not start" >&2; exit 1; }
    Servers+=("$WINEPREFIX")
    KeeperInput=$(mktemp -u /tmp/quorvale-desktop.XXXXXX)
    mkfifo "$KeeperInput"
    wine cmd <"$KeeperInput" >/dev/null 2>&1 &
    KeeperPids+=($!)
    exec {Fd}>"$KeeperInput"
    KeeperInputs+=("$Fd")
    rm -f "$KeeperInput"
done
Deadline=$((SECONDS + 60))
for Index in "${!Prefixes[@]}"; do
    until DesktopRuns "${Prefixes[$Index]}"; do
        kill -0 "${KeeperPids[$Index]}" 2>/dev/null ||
            { echo "headless: the console that keeps Wine's desktop of ${Prefixes[$Index]} ended" >&2; exit 1; }
        [ "$SECONDS" -lt "$Deadline" ] ||
            { echo "headless: Wine's desktop of ${Prefixes[$Index]} did not start within 60 s" >&2; exit 1; }
        sleep 0.1
    done
done
Starters=()
for Index in "${!Prefixes[@]}"; do
    WINEPREFIX=${Prefixes[$Index]} DISPLAY=${Displays[$Index]} wine cmd /c exit </dev/null >/dev/null 2>&1 &
    Starters+=($!)
done
for Pid in "${Starters[@]}"; do
    wait "$Pid" || true
done

export WINEPREFIX=${Prefixes[0]} DISPLAY=${Displays[0]}
if [ -n "$ResourceFile" ]; then
    Entries=
    for Index in "${!Prefixes[@]}"; do
        export "QUORVALE_DESKTOP_$((Index + 1))_DISPLAY=${Displays[$Index]}" "QUORVALE_DESKTOP_$((Index + 1))_PREFIX=${Prefixes[$Index]}"
        Entries+="${Entries:+, }{\"id\": \"$((Index + 1))\", \"slots\": 1}"
    done
    mkdir -p "$(dirname "$ResourceFile")"
    ResourcesWritten=1
    echo "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"desktops\": [$Entries]}]}" >"$ResourceFile"
    echo "headless: ${#Prefixes[@]} desktops, on the displays ${Displays[*]}, with the prefixes ${Prefixes[*]}"
fi
Status=0
# The command holds none of the consoles' inputs, which only this script closes.
(
    for Fd in "${KeeperInputs[@]}"; do
        exec {Fd}>&-
    done
    exec "$@"
) || Status=$?
exit $Status
