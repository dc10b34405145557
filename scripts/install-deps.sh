#!/usr/bin/env bash
# Installs what one command of the Makefile needs, and only what is missing, after a line that
# says what it installs and why. Idempotent: a second run finds everything present and changes
# nothing, and says nothing.
# Usage: install-deps.sh [program|run|headless]
#   program   building dist/Quorvale.exe and the release (make, make dist)
#   run       that, and Wine; with no display (DISPLAY unset), also a display of its own (make run)
#   headless  that, Wine and a display of its own, whatever DISPLAY says (make screenshot)
#   (none)    everything: building, running and testing (make test)
# Apt's own output goes to build/install-deps.log (INSTALL_DEPS_LOG), which is shown when a step
# fails.
# When another run of apt or dpkg holds the package manager (the locks var/lib/apt/lists/lock,
# var/lib/dpkg/lock-frontend, var/lib/dpkg/lock), it waits for it, up to INSTALL_DEPS_WAIT
# seconds (600), and then names the holder and fails. INSTALL_DEPS_ROOT (/) is the root under
# which it looks for those locks, for its own test.
set -eu
Root=$(cd "$(dirname "$0")/.." && pwd)

# The sets, each with what it is for. Wine's 32-bit packages are of the i386 architecture.
ProgramPackages="make cmake python3 g++-mingw-w64-i686-posix binutils-mingw-w64-i686"
ProgramWhy="the cross-compiler, CMake and python3 that build the clock"
WinePackages="wine wine32:i386 fonts-wine"
WineWhy="32-bit Wine that runs it"
# xdpyinfo (x11-utils) asks the display whether it answers.
DisplayPackages="x11-utils"
# Xvfb, pgrep (procps) for scripts/headless.sh, ImageMagick for the picture of the clock.
HeadlessPackages="xvfb procps imagemagick"
HeadlessWhy="Xvfb, a display of its own, and ImageMagick for its picture"
TestPackages="g++ googletest xauth xdotool x11-utils python3-pefile clang-format cppcheck unzip"
TestWhy="the tests' tools (g++, googletest, xdotool, pefile, clang-format, cppcheck and the rest)"
case "${1:-}" in
program)
    For="make" Packages=$ProgramPackages Why=$ProgramWhy ;;
run)
    For="make run" Packages="$ProgramPackages $WinePackages" Why="$ProgramWhy, $WineWhy"
    if [ -n "${DISPLAY:-}" ]; then
        Packages="$Packages $DisplayPackages" Why="$Why on display $DISPLAY"
    else
        Packages="$Packages $HeadlessPackages" Why="$Why and, as there is no display (DISPLAY is unset), $HeadlessWhy"
    fi ;;
headless)
    For="make screenshot" Packages="$ProgramPackages $WinePackages $HeadlessPackages"
    Why="$ProgramWhy, $WineWhy and $HeadlessWhy" ;;
"")
    For="make test" Packages="$ProgramPackages $WinePackages $HeadlessPackages $TestPackages"
    Why="$ProgramWhy, $WineWhy, $HeadlessWhy, and $TestWhy" ;;
*) echo "usage: install-deps.sh [program|run|headless]" >&2; exit 2 ;;
esac
case " $Packages " in
*:i386\ *) NeedsI386=1 ;;
*) NeedsI386=0 ;;
esac
Log=${INSTALL_DEPS_LOG:-$Root/build/install-deps.log}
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

# Runs a command of the package manager once it is free, its output into the log; again when
# another run took it in the meantime, which the command says. When it fails otherwise, shows
# the end of its output.
RunPackageManager() {
    local Output Status
    Output=$(mktemp)
    while :; do
        WaitForPackageManager
        Status=0
        # Through env, which sudo does not clear: no questions, and apt's words in English for
        # the summary below.
        $Sudo env DEBIAN_FRONTEND=noninteractive LC_ALL=C "$@" >"$Output" 2>&1 </dev/null || Status=$?
        { echo "install: $*"; cat "$Output"; } >>"$Log"
        if [ "$Status" = 0 ]; then
            LastOutput=$(cat "$Output")
            rm -f "$Output"
            return 0
        fi
        if ! grep -qiE 'could not get lock|unable to (acquire|lock)|locked by another process|lock was locked' "$Output"; then
            echo "install: $1 failed (exit code $Status); the end of what it said (all of it: $Log):" >&2
            tail -n 40 "$Output" | sed 's/^/  /' >&2
            rm -f "$Output"
            return "$Status"
        fi
        echo "install: another run took the package manager first; waiting for it"
    done
}

FindMissing
if [ -z "$Missing" ] && [ "$NeedI386" = 0 ]; then
    exit 0
fi
echo "install: $For needs $Why."

if [ "$(id -u)" = 0 ]; then
    Sudo=""
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    Sudo="sudo"
else
    echo "Missing packages:$Missing" >&2
    [ "$NeedI386" = 1 ] && echo "The i386 architecture, that of 32-bit Wine's packages, is not enabled." >&2
    echo "Install them as root with:" >&2
    [ "$NeedI386" = 1 ] && echo "  dpkg --add-architecture i386" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends$Missing" >&2
    exit 1
fi

mkdir -p "$(dirname "$Log")"
: >"$Log"
echo "install: apt's output goes to $Log"
Started=$SECONDS
# Another run may have installed all of it while this one waited.
WaitForPackageManager
FindMissing
if [ "$NeedI386" = 1 ]; then
    echo "install: dpkg --add-architecture i386, the architecture of 32-bit Wine's packages"
    RunPackageManager dpkg --add-architecture i386
fi
[ -n "$Missing" ] || exit 0
echo "install: apt-get update"
RunPackageManager apt-get update -q
FindMissing
[ -n "$Missing" ] || exit 0
echo "install: apt-get install -y --no-install-recommends$Missing"
RunPackageManager apt-get install -y -q --no-install-recommends $Missing
# apt's summary: "N newly installed", "Need to get X MB of archives", "After this operation, Y MB
# of additional disk space will be used".
Count=$(echo "$LastOutput" | sed -n 's/.* \([0-9]*\) newly installed.*/\1/p' | head -n 1)
Download=$(echo "$LastOutput" | sed -n 's/^Need to get \([0-9.,]* [kMG]*B\).*/\1/p' | head -n 1)
Disk=$(echo "$LastOutput" | sed -n 's/^After this operation, \([0-9.,]* [kMG]*B\) of additional.*/\1/p' | head -n 1)
Summary="in $((SECONDS - Started)) s"
[ -n "$Count" ] && Summary="$Count packages $Summary"
[ -n "$Download" ] && [ -n "$Disk" ] && Summary="$Summary: $Download downloaded, $Disk on disk"
echo "install: installed $Summary"
