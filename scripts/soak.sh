#!/usr/bin/env bash
# The long run of the clock ("make soak"; not part of "make test"): first a storm of posted
# input of SOAK_STORM_MESSAGES messages, then the clock alone for SOAK_MINUTES minutes on a
# private Xvfb and Wine prefix while SoakWatch checks once a second that the bars show the
# time and counts once a minute what the process holds; the memory of the process comes from
# /proc. The result and its numbers replace the soak section of SOAK_REPORT.
# Variables: SOAK_MINUTES (30), SOAK_STORM_MESSAGES (50000; 0 skips the storm), SOAK_BUILD
# (build/soak), SOAK_PREFIX (build/soak-wine), SOAK_REPORT (docs/RELIABILITY.md).
set -eu
Root=$(cd "$(dirname "$0")/.." && pwd)
Minutes=${SOAK_MINUTES:-30}
StormMessages=${SOAK_STORM_MESSAGES:-50000}
Build=$(realpath -m "${SOAK_BUILD:-$Root/build/soak}")
Prefix=$(realpath -m "${SOAK_PREFIX:-$Root/build/soak-wine}")
Report=$(realpath -m "${SOAK_REPORT:-$Root/docs/RELIABILITY.md}")

cmake --log-level=WARNING -S "$Root" -B "$Build" -DCMAKE_TOOLCHAIN_FILE="$Root/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DQUORVALE_TEST_PREFIX=soak.
cmake --build "$Build" --target Quorvale SoakWatch InputStorm -j "$(nproc)"
Python=$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' "$Build/CMakeCache.txt")
# A copy of its own: builds of others rewrite dist/Quorvale.exe, never under a running soak.
Run=$Build/soak-run
mkdir -p "$Run"
cp "$Root/dist/Quorvale.exe" "$Run/Quorvale.exe"
Exe=$Run/Quorvale.exe
echo "soak: $Minutes minutes, storm of $StormMessages messages first; build $Build, prefix $Prefix"

export Exe Run Minutes StormMessages
export StormTool=$Build/tests/robustness/InputStorm.exe WatchTool=$Build/tests/robustness/SoakWatch.exe
Status=0
"$Root/scripts/headless.sh" "$Prefix" bash -c '
    set -u
    Status=0
    : > "$Run/storm.log"
    if [ "$StormMessages" -gt 0 ]; then
        wine "$StormTool" "$Exe" "$StormMessages" > "$Run/storm.log" 2>&1 || Status=1
        tail -n 3 "$Run/storm.log"
    fi
    # The clock runs as "Z:\...\Quorvale.exe" in a process of its own; its Linux process id is
    # found once by that first word of its command line, and its memory read on every minute
    # line of SoakWatch.
    WindowsExe="Z:$(printf "%s" "$Exe" | tr / "\\\\")"
    ClockPid=""
    FindClock() {
        for CommandLine in /proc/[0-9]*/cmdline; do
            if [ "$(tr "\0" "\n" 2>/dev/null < "$CommandLine" | head -n 1)" = "$WindowsExe" ]; then
                basename "$(dirname "$CommandLine")"
                return
            fi
        done
    }
    { wine "$WatchTool" "$Exe" "$Minutes" 2>&1; echo "soakwatch status $?"; } | while IFS= read -r Line; do
        Line=${Line%$'\''\r'\''}
        case $Line in
        minute*)
            [ -n "$ClockPid" ] || ClockPid=$(FindClock)
            Rss=$(awk "/^VmRSS:/ {print \$2}" "/proc/$ClockPid/status" 2>/dev/null || true)
            Anon=$(awk "/^RssAnon:/ {print \$2}" "/proc/$ClockPid/status" 2>/dev/null || true)
            Line="$Line linuxpid=${ClockPid:-0} rsskb=${Rss:-0} anonkb=${Anon:-0}"
            ;;
        esac
        printf "%s\n" "$Line"
        case $Line in minute*) printf "soak: %s\n" "$Line" >&2 ;; esac
    done > "$Run/soak.log"
    exit $Status
' || Status=$?
"$Python" "$Root/tests/robustness/SoakReport.py" --storm "$Run/storm.log" --soak "$Run/soak.log" \
    --minutes "$Minutes" --messages "$StormMessages" --report "$Report" || Status=1
echo "soak: logs in $Run, report in $Report"
exit $Status
