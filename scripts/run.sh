#!/usr/bin/env bash
# Starts the clock under Wine: on the user's display when there is one; otherwise on a
# private Xvfb, keeping a fresh screenshot at the path it prints, until interrupted.
set -eu
Root=$(cd "$(dirname "$0")/.." && pwd)
Exe=$Root/dist/Quorvale.exe
. "$Root/scripts/wine-env.sh"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    # The user's own window manager draws the caption: no virtual desktop.
    export WINEPREFIX="$Root/build/wine-run"
    "$Root/scripts/wine-prefix.sh" "$WINEPREFIX" --own-desktop
    echo "run: starting the clock on display $DISPLAY; close its window to end it"
    exec wine "$Exe"
fi

Shot=$Root/build/screenshot.png
exec "$Root/scripts/headless.sh" "$Root/build/wine-shot" bash -c '
    Exe=$1; Shot=$2
    wine "$Exe" &
    Clock=$!
    trap "kill $Clock 2>/dev/null; exit 0" INT TERM
    echo "run: no display; the clock runs on Xvfb $DISPLAY"
    echo "run: screenshot, renewed every 2 seconds: $Shot"
    echo "run: press Ctrl+C to stop"
    while kill -0 "$Clock" 2>/dev/null; do
        sleep 2
        import -window root "$Shot.tmp.png" 2>/dev/null && mv -f "$Shot.tmp.png" "$Shot"
    done
    wait "$Clock"
' run "$Exe" "$Shot"
