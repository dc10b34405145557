#!/usr/bin/env bash
# Runs the whole suite, make test, in a Debian 13 root: the native, sanitizer and Windows trees
# built with Debian 13's compilers, the lint with its clang-format and cppcheck, the Windows
# tests under its Wine 10. The root is made once with debootstrap and the packages that
# scripts/install-deps.sh names, and made again when what it is made from changes. Everything
# runs in a mount and process namespace of its own, so its mounts, its display and its
# wineserver end with it, however it ends.
# Needs root, and Debian's registry while it makes the root.
# Usage: test-debian13.sh [COMMAND [ARGS...]]   (make test unless given, e.g. make lint)
# The root sees this checkout at its own path, read-only but for build/ and dist/, which are the
# root's own: build/debian13/build and build/debian13/dist here. So its trees and the host's
# never meet, and the host's make test and the root's run in one checkout one after the other.
# Variables: DEBIAN13_ROOT (where the root is, build/debian13/root), DEBIAN13_MIRROR (where
# debootstrap and apt take Debian 13 from; debootstrap's own default if unset).
set -eu
Root=$(cd "$(dirname "$0")/.." && pwd)
Own=$Root/build/debian13
Tree=$(realpath -m "${DEBIAN13_ROOT:-$Own/root}")
Mirror=${DEBIAN13_MIRROR:-}
Suite=trixie
# Beyond what the project installs on any machine: what a minimal Debian lacks and a desktop
# one has (git for the release's time and the lint's file list, procps for scripts/headless.sh).
Extras="git procps"
Wanted="debootstrap --variant=minbase $Suite; $Extras; scripts/install-deps.sh $(sha256sum "$Root/scripts/install-deps.sh" | cut -d' ' -f1)"
Log=$Tree.log

Fail() {
    echo "debian13: $*" >&2
    exit 1
}

# The mount points at or under a directory, as this (the host's) namespace sees them.
MountedUnder() {
    findmnt -rn -o TARGET | awk -v Dir="$1" '$0 == Dir || index($0, Dir "/") == 1'
}

# Runs a command in the root at TREE, in this checkout, with /proc, /dev, /sys, an empty /tmp
# and the checkout (at its own path, read-only, with the root's own build/ and dist/) mounted
# in a mount namespace of its own, as the first process of a PID namespace of its own. When the
# command ends, or this script is killed (the kernel then kills unshare, and unshare the
# namespace's first process), the kernel ends every process left in the namespace and the
# mounts go with it: nothing is left to unmount, on the host or in TREE.
InTree() {
    setpriv --pdeathsig KILL unshare --mount --propagation private --pid --fork --kill-child bash -c '
        set -eu
        Tree=$1 Checkout=$2 Own=$3
        shift 3
        mount -t proc proc "$Tree/proc"
        mount --rbind /dev "$Tree/dev"
        mount --rbind /sys "$Tree/sys"
        mount -t tmpfs tmpfs "$Tree/tmp"
        mkdir -p "$Tree$Checkout"
        mount --bind "$Checkout" "$Tree$Checkout"
        mount -o remount,bind,ro "$Tree$Checkout"
        mount --bind "$Own/build" "$Tree$Checkout/build"
        mount --bind "$Own/dist" "$Tree$Checkout/dist"
        Status=0
        # The checkout may belong to another user than root; git reads it all the same.
        chroot "$Tree" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
            GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=safe.directory GIT_CONFIG_VALUE_0="$Checkout" \
            /bin/sh -c "cd \"\$0\" && exec \"\$@\"" "$Checkout" "$@" || Status=$?
        exit $Status
    ' debian13 "$@"
}

MakeTree() {
    local New=$Tree.new Started
    if ! command -v debootstrap >/dev/null 2>&1; then
        echo "debian13: apt-get install -y debootstrap"
        { apt-get update -q && apt-get install -y -q --no-install-recommends debootstrap; } </dev/null >"$Log" 2>&1 ||
            Fail "could not install debootstrap (it needs Debian's package registry); see $Log"
    fi
    [ -z "$(MountedUnder "$New")" ] || Fail "something is mounted under $New; unmount it first"
    rm -rf "$New"
    echo "debian13: making the Debian 13 root $Tree (log: $Log)"
    Started=$SECONDS
    if ! debootstrap --variant=minbase "$Suite" "$New" $Mirror </dev/null >"$Log" 2>&1; then
        tail -n 5 "$Log" >&2
        rm -rf "$New"
        Fail "debootstrap could not make the Debian 13 root (it needs Debian's package registry); see $Log"
    fi
    echo "debian13: root made in $((SECONDS - Started)) s"
    Started=$SECONDS
    if ! InTree "$New" "$Root" "$Own" bash -c 'apt-get update -q && apt-get install -y -q --no-install-recommends $1 &&
            scripts/install-deps.sh && apt-get clean' install "$Extras" </dev/null >>"$Log" 2>&1; then
        tail -n 5 "$Log" >&2
        rm -rf "$New"
        Fail "could not install the root's packages (they come from Debian's package registry); see $Log"
    fi
    echo "debian13: packages installed in $((SECONDS - Started)) s"
    echo "$Wanted" >"$New/.quorvale-packages"
    rm -rf "$Tree"
    mv "$New" "$Tree"
}

[ "$(id -u)" = 0 ] || Fail "needs root (debootstrap, chroot and the mounts of the run); run it as root: make test-debian13"
mkdir -p "$(dirname "$Tree")" "$Own/build" "$Own/dist" "$Root/dist"
[ -z "$(MountedUnder "$Tree")" ] || Fail "something is mounted under $Tree; unmount it first"
# One run at a time per root, and per checkout: a second waits here.
exec 8>"$Own.lock" 9>"$Tree.lock"
flock 8
flock 9

if [ "$(cat "$Tree/.quorvale-packages" 2>/dev/null)" != "$Wanted" ]; then
    MakeTree
fi

[ $# -gt 0 ] || set -- make test
Started=$SECONDS
Status=0
InTree "$Tree" "$Root" "$Own" bash -c '
    Wine=$(wine --version)
    echo "debian13: Debian $(cat /etc/debian_version); $Wine; $(clang-format --version | sed "s/.*version/clang-format/");" \
        "$(cppcheck --version); $(g++ --version | head -n 1); $(i686-w64-mingw32-g++-posix --version | head -n 1)"
    case $(cat /etc/debian_version) in
    13.*) ;;
    *) echo "debian13: the root is Debian $(cat /etc/debian_version), not 13" >&2; exit 1 ;;
    esac
    case $Wine in
    wine-10.*) ;;
    *) echo "debian13: the root has $Wine, not Wine 10" >&2; exit 1 ;;
    esac
    exec "$@"
' run "$@" </dev/null || Status=$?
echo "debian13: $* took $((SECONDS - Started)) s"
Left=$(MountedUnder "$Tree")
if [ -n "$Left" ]; then
    echo "debian13: still mounted: $Left" >&2
    Status=1
fi
exit $Status
