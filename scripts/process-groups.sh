# Ending commands that a script started in process groups of their own (under set -m); sourced,
# never run:
#   . scripts/process-groups.sh
#   StopGroups PID...   sends TERM to the process group of each pid, then waits for each
StopGroups() {
    local Pid
    for Pid in "$@"; do
        kill -TERM -- "-$Pid" 2>/dev/null || true
    done
    for Pid in "$@"; do
        wait "$Pid" 2>/dev/null || true
    done
}
