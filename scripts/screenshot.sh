#!/usr/bin/env bash
# Photographs the running clock: starts dist/Quorvale.exe on a private Xvfb, waits until its
# window has been drawn, takes the screen, crops it to the window and stops the clock.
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
    Exe=$1; Out=$2
    Work=$(mktemp -d /tmp/quorvale-shot.XXXXXX)
    wine "$Exe" &
    Clock=$!
    trap "kill $Clock 2>/dev/null || true; wait $Clock 2>/dev/null || true; rm -rf \"$Work\"" EXIT
    # The desktop is one colour, so trimming it leaves the window; the window is drawn once
    # the trimmed screen is wider than any caption alone, and has settled a second later.
    Shown=0
    for Attempt in $(seq 1 60); do
        sleep 0.5
        kill -0 "$Clock" 2>/dev/null || { echo "screenshot: the clock ended early" >&2; exit 1; }
        import -window root "$Work/screen.png"
        Width=$(convert "$Work/screen.png" -trim -format "%w" info: 2>/dev/null)
        if [ "$Width" -ge 400 ]; then Shown=1; break; fi
    done
    [ "$Shown" = 1 ] || { echo "screenshot: the clock window did not appear" >&2; exit 1; }
    sleep 1
    import -window root "$Work/screen.png"
    convert "$Work/screen.png" -trim +repage "$Out"
    echo "screenshot: $Out ($(identify -format "%wx%h" "$Out"))"
' screenshot "$Exe" "$Out"
