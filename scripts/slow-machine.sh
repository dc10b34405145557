#!/usr/bin/env bash
# Runs a command as on a slow machine: pinned to two cores that a busy loop per core shares at
# the same priority, so that the command gets about half of each, as on a small CI machine
# that other work keeps busy.
#   scripts/slow-machine.sh make test
#   QUORVALE_SLOW_CORES=4,5 scripts/slow-machine.sh make test-debian13
# QUORVALE_SLOW_CORES: the cores (default 0,1). QUORVALE_TEAR_MS=N, passed on to the tests, also
# makes the observer's readers each wait a random 0..N ms before they ask (tests/observer), so
# that one sample's answers spread over several of the clock's pump steps.
set -eu
[ $# -gt 0 ] || { echo "usage: scripts/slow-machine.sh COMMAND [ARGS...]" >&2; exit 2; }
Cores=${QUORVALE_SLOW_CORES:-0,1}
Hogs=()
Stop() {
    local Hog
    for Hog in "${Hogs[@]}"; do
        kill "$Hog" 2>/dev/null || true
    done
    for Hog in "${Hogs[@]}"; do
        wait "$Hog" 2>/dev/null || true
    done
}
trap Stop EXIT
trap 'exit 130' INT TERM
for Core in ${Cores//,/ }; do
    taskset -c "$Core" sh -c 'while :; do :; done' </dev/null >/dev/null 2>&1 &
    Hogs+=($!)
done
echo "slow-machine: '$*' on cores $Cores, each shared with a busy loop (pids ${Hogs[*]})"
Status=0
taskset -c "$Cores" "$@" || Status=$?
exit $Status
