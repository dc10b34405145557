#!/usr/bin/env bash
# Runs the Windows half of the suite (the win32 ctest tree built on this machine) under the
# Wine 10 of Debian 13, inside a Debian 13 root that is made once with debootstrap and made
# again when its package list changes. Everything runs in a mount and process namespace of its
# own, so its mounts, its display and its wineserver end with it, however it ends.
# Needs root, and Debian's registry while it makes the root.
# Usage: test-wine10.sh [CTEST ARGS...]   (e.g. -R window.bars)
# The Wine prefix is build/wine10-test, inside the checkout, which is all the root sees of this
# machine's files. Variables: WINE10_ROOT (build/wine10-root), WINE10_MIRROR (where debootstrap
# and apt take Debian 13 from; debootstrap's own default if unset).
set -eu
Root=$(cd "$(dirname "$0")/.." && pwd)
Tree=$(realpath -m "${WINE10_ROOT:-$Root/build/wine10-root}")
Prefix=$Root/build/wine10-test
Mirror=${WINE10_MIRROR:-}
Suite=trixie
# Wine and its fonts, the display and input tools of scripts/headless.sh and the end-to-end
# tests, Python with pefile, and ctest.
Packages="wine wine32:i386 fonts-wine xvfb xauth xdotool x11-utils imagemagick python3 python3-pefile cmake procps psmisc"
Wanted="debootstrap --variant=minbase $Suite; i386; $Packages"
Log=$Tree.log

Fail() {
    echo "wine10: $*" >&2
    exit 1
}

# The mount points at or under a directory, as this (the host's) namespace sees them.
MountedUnder() {
    findmnt -rn -o TARGET | awk -v Dir="$1" '$0 == Dir || index($0, Dir "/") == 1'
}

# Runs a command in the root at TREE, with /proc, /dev, /sys, an empty /tmp and this checkout
# (at its own path) mounted in a mount namespace of its own, as the first process of a PID
# namespace of its own. When the command ends, or this script is killed (the kernel then kills
# unshare, and unshare the namespace's first process), the kernel ends every process left in
# the namespace and the mounts go with it: nothing is left to unmount, on the host or in TREE.
InTree() {
    setpriv --pdeathsig KILL unshare --mount --propagation private --pid --fork --kill-child bash -c '
        set -eu
        Tree=$1 Checkout=$2
        shift 2
        mount -t proc proc "$Tree/proc"
        mount --rbind /dev "$Tree/dev"
        mount --rbind /sys "$Tree/sys"
        mount -t tmpfs tmpfs "$Tree/tmp"
        mkdir -p "$Tree$Checkout"
        mount --bind "$Checkout" "$Tree$Checkout"
        Status=0
        chroot "$Tree" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@" || Status=$?
        exit $Status
    ' wine10 "$@"
}

MakeTree() {
    local New=$Tree.new Started
    if ! command -v debootstrap >/dev/null 2>&1; then
        echo "wine10: apt-get install -y debootstrap"
        { apt-get update -q && apt-get install -y -q --no-install-recommends debootstrap; } </dev/null >"$Log" 2>&1 ||
            Fail "could not install debootstrap (it needs Debian's package registry); see $Log"
    fi
    [ -z "$(MountedUnder "$New")" ] || Fail "something is mounted under $New; unmount it first"
    rm -rf "$New"
    echo "wine10: making the Debian 13 root $Tree (log: $Log)"
    Started=$SECONDS
    if ! debootstrap --variant=minbase "$Suite" "$New" $Mirror </dev/null >"$Log" 2>&1; then
        tail -n 5 "$Log" >&2
        rm -rf "$New"
        Fail "debootstrap could not make the Debian 13 root (it needs Debian's package registry); see $Log"
    fi
    echo "wine10: root made in $((SECONDS - Started)) s"
    Started=$SECONDS
    if ! InTree "$New" "$Root" bash -c 'dpkg --add-architecture i386 && apt-get update -q &&
            apt-get install -y -q --no-install-recommends $1 && apt-get clean' install "$Packages" </dev/null >>"$Log" 2>&1; then
        tail -n 5 "$Log" >&2
        rm -rf "$New"
        Fail "could not install the root's packages (they come from Debian's package registry); see $Log"
    fi
    echo "wine10: packages installed in $((SECONDS - Started)) s"
    echo "$Wanted" >"$New/.quorvale-packages"
    rm -rf "$Tree"
    mv "$New" "$Tree"
}

[ "$(id -u)" = 0 ] || Fail "needs root (debootstrap, chroot and the mounts of the run); run it as root: make test-wine10"
[ -f "$Root/build/win32/CTestTestfile.cmake" ] || Fail "build/win32 is not built; make test-wine10 builds it"
mkdir -p "$(dirname "$Tree")"
[ -z "$(MountedUnder "$Tree")" ] || Fail "something is mounted under $Tree; unmount it first"
# One run at a time per root: a second waits here.
exec 9>"$Tree.lock"
flock 9

if [ "$(cat "$Tree/.quorvale-packages" 2>/dev/null)" != "$Wanted" ]; then
    MakeTree
fi

Started=$SECONDS
Status=0
InTree "$Tree" "$Root" bash -c '
    cd "$1"
    Prefix=$2
    shift 2
    Version=$(wine --version)
    echo "wine10: $Version"
    case $Version in
    wine-10.*) ;;
    *) echo "wine10: the root has $Version, not Wine 10" >&2; exit 1 ;;
    esac
    exec scripts/headless.sh "$Prefix" ctest --test-dir build/win32 --output-on-failure -j "$(nproc)" "$@"
' tests "$Root" "$Prefix" "$@" </dev/null || Status=$?
echo "wine10: tests took $((SECONDS - Started)) s"
Left=$(MountedUnder "$Tree")
if [ -n "$Left" ]; then
    echo "wine10: still mounted: $Left" >&2
    Status=1
fi
exit $Status
