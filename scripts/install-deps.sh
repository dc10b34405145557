#!/usr/bin/env bash
# Installs what building, running and testing the clock needs, and only what is missing.
# Idempotent: a second run finds everything present and changes nothing.
set -eu

Packages="make cmake g++ googletest g++-mingw-w64-i686-posix binutils-mingw-w64-i686
wine wine32:i386 fonts-wine xvfb xauth xdotool x11-utils imagemagick python3-pefile
clang-format cppcheck unzip"

Missing=""
for Package in $Packages; do
    if ! dpkg-query -W -f='${Status}' "$Package" 2>/dev/null | grep -q "ok installed"; then
        Missing="$Missing $Package"
    fi
done
NeedI386=0
dpkg --print-foreign-architectures | grep -qx i386 || NeedI386=1

if [ -z "$Missing" ] && [ "$NeedI386" = 0 ]; then
    exit 0
fi

if [ "$(id -u)" = 0 ]; then
    Sudo=""
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    Sudo="sudo"
else
    echo "Missing packages:$Missing" >&2
    [ "$NeedI386" = 1 ] && echo "The i386 architecture is not enabled." >&2
    echo "Install them as root with:" >&2
    [ "$NeedI386" = 1 ] && echo "  dpkg --add-architecture i386" >&2
    echo "  apt-get update && apt-get install -y$Missing" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if [ "$NeedI386" = 1 ]; then
    echo "install: dpkg --add-architecture i386"
    $Sudo dpkg --add-architecture i386
fi
echo "install: apt-get update"
$Sudo apt-get update -q </dev/null
echo "install: apt-get install -y$Missing"
$Sudo apt-get install -y -q --no-install-recommends $Missing </dev/null
