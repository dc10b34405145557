#!/usr/bin/env bash
# Runs commands side by side and waits for them all. Each command is one argument, run by bash;
# its output is kept and printed whole when it ends, so that the outputs do not mix. When one
# fails, or this script is interrupted, the others are ended (each its own process group).
# Usage: side-by-side.sh COMMAND...
set -eu
set -m
Work=$(mktemp -d /tmp/quorvale-side-by-side.XXXXXX)
declare -A Commands=()
. "$(dirname "$0")/process-groups.sh"
Stop() {
    StopGroups "${!Commands[@]}"
    rm -rf "$Work"
}
trap Stop EXIT
trap 'exit 130' INT TERM

Index=0
for Command in "$@"; do
    Index=$((Index + 1))
    bash -c "$Command" >"$Work/$Index" 2>&1 </dev/null &
    Commands[$!]="$Index $Command"
done
Status=0
while [ "${#Commands[@]}" -gt 0 ]; do
    Ended=
    Code=0
    wait -n -p Ended "${!Commands[@]}" || Code=$?
    [ -n "$Ended" ] || break
    Entry=${Commands[$Ended]}
    unset "Commands[$Ended]"
    echo "$ ${Entry#* }"
    cat "$Work/${Entry%% *}"
    if [ "$Code" != 0 ]; then
        echo "side-by-side: '${Entry#* }' failed (exit code $Code)" >&2
        Status=$Code
        break
    fi
done
exit $Status
