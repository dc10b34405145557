#!/usr/bin/env bash
# Photographs the running clock: starts dist/Quorvale.exe on a private Xvfb, waits until its
# window has been drawn, takes the picture of the window and stops the clock.
# Usage: screenshot.sh OUT.png [PREFIX]   (PREFIX: the Wine prefix, default build/wine-shot)
set -eu
[ $# -ge 1 ] || { echo "usage: screenshot.sh OUT.png [PREFIX]" >&2; exit 2; }
Root=$(cd "$(dirname "$0")/.." && pwd)
Out=$(realpath -m "$1")
Prefix=$(realpath -m "${2:-$Root/build/wine-shot}")
Exe=$Root/dist/Quorvale.exe
[ -f "$Exe" ] || { echo "screenshot: $Exe is missing; run make first" >&2; exit 1; }
mkdir -p "$(dirname "$Out")"

exec "$Root/scripts/headless.sh" "$Prefix" bash -c '
    set -eu
    Root=$1 Exe=$2 Out=$3
    . "$Root/scripts/clock-picture.sh"
    wine "$Exe" &
    Clock=$!
    trap "kill $Clock 2>/dev/null || true; wait $Clock 2>/dev/null || true" EXIT
    WaitForClockWindow "$Clock" screenshot
    TakeClockPicture "$Out"
    echo "screenshot: $Out ($(identify -format "%wx%h" "$Out"))"
' screenshot "$Root" "$Exe" "$Out"
