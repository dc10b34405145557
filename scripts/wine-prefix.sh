#!/usr/bin/env bash
# Creates one of the project's private Wine prefixes, once, with the classic look (Wine's
# default theme draws scroll bars more than ten times slower) and, unless --own-desktop is
# given, a virtual desktop, so that the caption bar and its buttons are drawn on a display
# without a window manager.
# Usage: wine-prefix.sh PREFIX [--own-desktop]
set -eu
Prefix=$1
Mode=${2:-}
. "$(dirname "$0")/wine-env.sh"
export WINEPREFIX="$Prefix"
[ -f "$Prefix/.quorvale-ready" ] && exit 0
mkdir -p "$Prefix"
exec 9>"$Prefix.lock"
flock 9
[ -f "$Prefix/.quorvale-ready" ] && exit 0
echo "wine: creating prefix $Prefix" >&2
wineboot -i >/dev/null 2>&1 </dev/null || true
# wineboot goes on writing the registry after it returns; our settings must come after it.
wineserver -w
Reg="$Prefix/quorvale.reg"
{
    echo 'REGEDIT4'
    echo
    echo '[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\ThemeManager]'
    echo '"ThemeActive"="0"'
    # Debian 12's Wine 8 loads none of the fonts in its own data folder (fonts-wine), so the
    # caption buttons' Marlett glyphs come out as letters; name the folder for it. Debian 13's
    # Wine 10 loads them without this, from the same folder.
    echo
    echo '[HKEY_CURRENT_USER\Software\Wine\Fonts]'
    echo '"Path"="Z:\\usr\\share\\wine\\fonts"'
    if [ "$Mode" != "--own-desktop" ]; then
        echo
        echo '[HKEY_CURRENT_USER\Software\Wine\Explorer]'
        echo '"Desktop"="Default"'
        echo
        echo '[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]'
        echo '"Default"="1600x900"'
    fi
} > "$Reg"
wine regedit /S "$Reg" >/dev/null 2>&1 </dev/null
wineserver -w
touch "$Prefix/.quorvale-ready"
