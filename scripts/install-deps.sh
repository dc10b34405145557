#!/usr/bin/env bash
# Installs what building, running and testing the clock needs, and only what is missing.
# Idempotent: a second run finds everything present and changes nothing.
# Usage: install-deps.sh [program]   "program": only what building dist/Quorvale.exe and the
#                                    release needs (make, make dist); without it, everything
# When another run of apt or dpkg holds the package manager (the locks var/lib/apt/lists/lock,
# var/lib/dpkg/lock-frontend, var/lib/dpkg/lock), it waits for it, up to INSTALL_DEPS_WAIT
# seconds (600), and then names the holder and fails. INSTALL_DEPS_ROOT (/) is the root under
# which it looks for those locks, for its own test.
set -eu

ProgramPackages="make cmake python3 g++-mingw-w64-i686-posix binutils-mingw-w64-i686"
Packages="$ProgramPackages g++ googletest wine wine32:i386 fonts-wine xvfb xauth xdotool x11-utils
imagemagick python3-pefile clang-format cppcheck unzip"
NeedsI386=1
case "${1:-}" in
program) Packages=$ProgramPackages NeedsI386=0 ;;
"") ;;
*) echo "usage: install-deps.sh [program]" >&2; exit 2 ;;
esac
LockRoot=${INSTALL_DEPS_ROOT:-}
Locks="$LockRoot/var/lib/apt/lists/lock $LockRoot/var/lib/dpkg/lock-frontend $LockRoot/var/lib/dpkg/lock"
WaitSeconds=${INSTALL_DEPS_WAIT:-600}

# Sets Missing and NeedI386 from what dpkg has now.
FindMissing() {
    Missing=""
    for Package in $Packages; do
        if ! dpkg-query -W -f='${Status}' "$Package" 2>/dev/null | grep -q "ok installed"; then
            Missing="$Missing $Package"
        fi
    done
    NeedI386=0
    if [ "$NeedsI386" = 1 ]; then
        dpkg --print-foreign-architectures | grep -qx i386 || NeedI386=1
    fi
}

# Prints "pid PID (COMMAND) holds PATH" for each lock of the package manager that a process
# holds, from the kernel's table of locks, which lists apt's and dpkg's fcntl locks and flock
# locks alike by device and inode.
LockHolders() {
    local Lock Device Key
    for Lock in $Locks; do
        [ -e "$Lock" ] || continue
        Device=$(stat -c %d "$Lock")
        Key=$(printf '%02x:%02x:%s' $(((Device >> 8) & 0xfff)) $(((Device & 0xff) | ((Device >> 12) & 0xfff00))) \
            "$(stat -c %i "$Lock")")
        awk -v key="$Key" '$2 != "->" && $6 == key { print $5 }' /proc/locks | sort -u | while read -r Pid; do
            local Command="no process of this namespace"
            if [ "$Pid" -gt 0 ] 2>/dev/null && [ -r "/proc/$Pid/cmdline" ]; then
                Command=$(tr '\0' ' ' <"/proc/$Pid/cmdline" | sed 's/ $//')
            fi
            echo "pid $Pid ($Command) holds $Lock"
        done
    done
}

# Returns once no process holds the package manager; fails, naming the holders, when one
# still does after WaitSeconds from the script's start.
Deadline=$((SECONDS + WaitSeconds))
WaitForPackageManager() {
    local Holders Said=0
    while Holders=$(LockHolders) && [ -n "$Holders" ]; do
        if [ "$SECONDS" -ge "$Deadline" ]; then
            echo "install: the package manager is still busy after $WaitSeconds s (INSTALL_DEPS_WAIT):" >&2
            echo "$Holders" | sed 's/^/  /' >&2
            echo "install: let that run finish, or end it, and run this again" >&2
            exit 1
        fi
        if [ "$Said" = 0 ]; then
            echo "install: waiting up to $WaitSeconds s from the start for another run of the package manager:"
            echo "$Holders" | sed 's/^/  /'
            Said=1
        fi
        sleep 1
    done
}

# Runs a command of the package manager once it is free; again when another run took it in
# the meantime, which the command says on its standard error.
RunPackageManager() {
    local Errors Status
    Errors=$(mktemp)
    while :; do
        WaitForPackageManager
        Status=0
        $Sudo "$@" 2>"$Errors" || Status=$?
        cat "$Errors" >&2
        if [ "$Status" = 0 ] || ! grep -qiE 'could not get lock|unable to (acquire|lock)|locked by another process|lock was locked' "$Errors"; then
            rm -f "$Errors"
            return "$Status"
        fi
        echo "install: another run took the package manager first; waiting for it"
    done
}

FindMissing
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
# Another run may have installed all of it while this one waited.
WaitForPackageManager
FindMissing
if [ "$NeedI386" = 1 ]; then
    echo "install: dpkg --add-architecture i386"
    RunPackageManager dpkg --add-architecture i386
fi
[ -n "$Missing" ] || exit 0
echo "install: apt-get update"
RunPackageManager apt-get update -q </dev/null
FindMissing
[ -n "$Missing" ] || exit 0
echo "install: apt-get install -y$Missing"
RunPackageManager apt-get install -y -q --no-install-recommends $Missing </dev/null
