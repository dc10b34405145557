#!/usr/bin/env bash
# Makes one of the project's private Wine prefixes, once, with the classic look (Wine's default
# theme draws scroll bars more than ten times slower) and, unless --own-desktop is given, a
# virtual desktop, so that the caption bar and its buttons are drawn on a display without a
# window manager.
# Usage: wine-prefix.sh PREFIX [--own-desktop]
#
# The prefixes share the files of one: the base (QUORVALE_WINE_BASE, else build/wine-base of
# this checkout), made in full the first time a prefix is asked for, and never run in after.
# Every prefix is made from it: its files are hard links of the base's where the file system
# allows (a prefix is some 590 MB, 530 MB of it system32, and the links take 2 MB), else copies.
# Each prefix's own, real copies: the files that Wine writes, by replacing them (the registry,
# *.reg) or in place (.update-timestamp, which wineboot rewrites when Wine changed, and the INI
# files of any program), its symbolic links (dosdevices, the user's folders) and its mark; Wine's
# server is one per prefix folder, and Debian's names its own folder in the prefix's file
# wineserver, which a prefix does not take from the base. Nothing that Wine runs in a prefix
# rewrites a shared file but wineboot's update of the prefix when Wine changed, which rewrites
# system32's DLLs in place: so the mark of a prefix, and of the base, names the Wine that made
# it (its version and wine.inf's time, which is what wineboot compares), and a prefix of another
# Wine is made again, and its base first, before any Wine of it starts in it.
set -eu
Prefix=$1
Mode=${2:-}
Root=$(cd "$(dirname "$0")/.." && pwd)
Base=${QUORVALE_WINE_BASE:-$Root/build/wine-base}
. "$Root/scripts/wine-env.sh"
Mark=.quorvale-ready

# The Wine that would run: its version, and the time of the wine.inf of its data folder (beside
# its bin folder), against which wineboot updates a prefix.
WineInf=$(dirname "$(dirname "$(command -v wine)")")/share/wine/wine.inf
Wine="$(wine --version) wine.inf $(stat -c %Y "$WineInf" 2>/dev/null || echo missing)"

# Whether the prefix at $1 is made, by this Wine.
Made() {
    [ -f "$1/$Mark" ] && [ "$(<"$1/$Mark")" = "$Wine" ]
}

Made "$Prefix" && exit 0

# The settings of the prefix $1 (its registry, through regedit), with or without the desktop.
Settings() {
    local Reg="$1/quorvale.reg"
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
        echo
        echo '[HKEY_CURRENT_USER\Software\Wine\Explorer]'
        if [ "$2" = --own-desktop ]; then
            echo '"Desktop"=-'
            echo
            echo '[-HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]'
        else
            echo '"Desktop"="Default"'
            echo
            echo '[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]'
            echo '"Default"="1600x900"'
        fi
    } >"$Reg"
    WINEPREFIX=$1 wine regedit /S "$Reg" >/dev/null 2>&1 </dev/null
    WINEPREFIX=$1 wineserver -w
}

# The base, made anew when it is missing or of another Wine: one maker at a time.
MakeBase() {
    mkdir -p "$(dirname "$Base")"
    exec 8>"$Base.lock"
    flock 8
    if ! Made "$Base"; then
        echo "wine: creating the prefixes' base $Base" >&2
        rm -rf "$Base"
        mkdir -p "$Base"
        WINEPREFIX=$Base wineboot -i >/dev/null 2>&1 </dev/null || true
        # wineboot goes on writing the registry after it returns; our settings must come after it.
        WINEPREFIX=$Base wineserver -w
        Settings "$Base" desktop
        # The server's own folder, which each prefix's server names for itself.
        rm -f "$Base/wineserver"
        echo "$Wine" >"$Base/$Mark"
    fi
    exec 8>&-
}

if [ "$(realpath -m "$Prefix")" = "$(realpath -m "$Base")" ]; then
    MakeBase
    exit 0
fi
mkdir -p "$(dirname "$Prefix")"
exec 9>"$Prefix.lock"
flock 9
Made "$Prefix" && exit 0
MakeBase
echo "wine: creating prefix $Prefix from $Base" >&2
New=$Prefix.new
rm -rf "$New"
if ! cp -al "$Base" "$New" 2>/dev/null; then
    echo "wine: $Prefix cannot link the files of $Base (another file system?): it copies them" >&2
    rm -rf "$New"
    cp -a "$Base" "$New"
fi
(cd "$Base" && find . \( -type l -o -name '*.reg' -o -name '*.ini' -o -name .update-timestamp \) -print0) |
    while IFS= read -r -d '' File; do
        # The file itself, never into the folder that a link of it names.
        rm -f "$New/$File"
        cp -a -T "$Base/$File" "$New/$File"
    done
rm -f "$New/wineserver" "$New/$Mark"
[ "$Mode" != --own-desktop ] || Settings "$New" --own-desktop
echo "$Wine" >"$New/$Mark"
rm -rf "$Prefix"
mv "$New" "$Prefix"
