#!/usr/bin/env bash
# Runs a build of the program that must fail at start: straight under Wine, where the
# exit code and the output are seen from the Linux side, and then under FaultWatch, which
# sees every window the process makes.
# Usage: CheckFault.sh FAULTWATCH PROGRAM EXPECTEDEXITCODE
set -u
Watch=$1 Program=$2 Expected=$3
# The display and prefix are those of the desktop that ctest allocated the test (scripts/test-watch.py).
. "$(dirname "$0")/../../scripts/wine-env.sh"
Output=$(mktemp) Errors=$(mktemp)
trap 'rm -f "$Output" "$Errors"' EXIT

Status=0
timeout 150 wine "$Program" >"$Output" 2>"$Errors" </dev/null || Status=$?
echo "linux side: exit code $Status, $(stat -c %s "$Output") bytes on stdout, $(stat -c %s "$Errors") on stderr"
Failed=0
if [ "$Status" != "$Expected" ]; then
    echo "FAIL expected exit code $Expected"
    Failed=1
fi
if [ -s "$Output" ] || [ -s "$Errors" ]; then
    echo "FAIL the program wrote:"; cat "$Output" "$Errors"
    Failed=1
fi
timeout 150 wine "$Watch" "$Expected" "$Program" </dev/null || Failed=1
exit $Failed
