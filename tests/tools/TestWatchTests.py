#!/usr/bin/env python3
# scripts/test-watch.py on small shell commands: it passes a test's output and exit code on, and
# fails at once, naming the process, when the output outlives the command or a program that has
# printed its result does not exit; a test that needs a desktop of its own runs on the one ctest
# allocated it, and without one not at all; QUORVALE_LOCAL_TIME puts the command's local time
# where it says.
import os
import signal
import subprocess
import sys
import tempfile
import time

Watch = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "test-watch.py")
# Far beyond the watch's own two seconds: reached only when the watch waits for the wrong thing.
DeadlineSeconds = 60
Result = "[==========] 3 tests from 1 test suite ran. (4 ms total)\n[  PASSED  ] 3 tests.\n"

# Each case: name, shell command ({pid} is a file for the pid of a process it leaves), the exit
# code the watch must give, texts its output must hold ({pid} there is that pid), texts it must
# not, and the environment the watch gets beyond the caller's (less the caller's desktops).
Cases = [
    ("output and exit code passed on", "printf 'out\\n'; printf 'err\\n' >&2; printf 'no newline'; exit 7",
     7, ["out\n", "err\n", "no newline"], ["test-watch:"]),
    ("a result and then the exit", "printf '%s'; exit 0" % Result, 0, ["[  PASSED  ] 3 tests."], ["test-watch:"]),
    ("ended by a signal", "kill -KILL $$", 128 + signal.SIGKILL, [], ["test-watch:"]),
    ("output closed early, exit later", "exec >/dev/null 2>&1; sleep 4; exit 0", 0, [], ["test-watch:"]),
    ("a process left holding the output", "sleep 300 & echo $! >{pid}; exit 0",
     1, ["sh ended with exit code 0, but", "still held open by:", "pid {pid} ", "sleep 300"], []),
    ("a result, then an exit code", "printf '%s'; exit 3" % Result, 3,
     ["[  PASSED  ] 3 tests.", "test-watch: sh printed its result and then ended with exit code 3"], []),
    ("a result, then a signal", "printf '%s'; kill -KILL $$" % Result, 128 + signal.SIGKILL,
     ["test-watch: sh printed its result and then ended by signal 9"], []),
    ("a result, then no exit", "printf '%s'; echo $$ >{pid}; exec sleep 300" % Result,
     1, ["sh printed its result", "still runs:", "pid {pid} ", "sleep 300", "wchan"], []),
    ("a desktop test allocated none", "echo the command ran", 1,
     ["test-watch: sh not started: this test needs a desktop of its own, and ctest allocated it none"], ["the command ran"],
     {"QUORVALE_NEEDS_DESKTOP": "1", "QUORVALE_DESKTOP_1_DISPLAY": ":41", "QUORVALE_DESKTOP_1_PREFIX": "/p1"}),
    ("a desktop test allocated one that was not made", "echo the command ran", 1,
     ["test-watch: sh not started: ctest allocated this test the desktop 'id:2,slots:1', which no"], ["the command ran"],
     {"QUORVALE_NEEDS_DESKTOP": "1", "CTEST_RESOURCE_GROUP_COUNT": "1", "CTEST_RESOURCE_GROUP_0": "desktops",
      "CTEST_RESOURCE_GROUP_0_DESKTOPS": "id:2,slots:1", "QUORVALE_DESKTOP_1_DISPLAY": ":41",
      "QUORVALE_DESKTOP_1_PREFIX": "/p1"}),
    ("a desktop test on its own desktop", "echo \"on $DISPLAY in $WINEPREFIX\"", 0, ["on :42 in /p2\n"], ["test-watch:"],
     {"QUORVALE_NEEDS_DESKTOP": "1", "CTEST_RESOURCE_GROUP_COUNT": "1", "CTEST_RESOURCE_GROUP_0": "desktops",
      "CTEST_RESOURCE_GROUP_0_DESKTOPS": "id:2,slots:1", "DISPLAY": ":41", "WINEPREFIX": "/p1",
      "QUORVALE_DESKTOP_1_DISPLAY": ":41", "QUORVALE_DESKTOP_1_PREFIX": "/p1",
      "QUORVALE_DESKTOP_2_DISPLAY": ":42", "QUORVALE_DESKTOP_2_PREFIX": "/p2"}),
    ("any other test where it was started", "echo \"on $DISPLAY in $WINEPREFIX\"", 0, ["on :41 in /p1\n"],
     ["test-watch:"], {"DISPLAY": ":41", "WINEPREFIX": "/p1", "CTEST_RESOURCE_GROUP_0_DESKTOPS": "id:2,slots:1",
                       "QUORVALE_DESKTOP_2_DISPLAY": ":42", "QUORVALE_DESKTOP_2_PREFIX": "/p2"}),
    # The command starts within a second or two of the watch (up to ten on a busy machine), so its
    # clock reads 23:25:00 to :09.
    ("a test at a chosen local time", "date +local=%H:%M:%S", 0,
     ["test-watch: local time 23:25:00, in the zone XYZ", "local=23:25:0"], [], {"QUORVALE_LOCAL_TIME": "23:25:00"}),
    ("a local time that is none", "echo the command ran", 2,
     ["QUORVALE_LOCAL_TIME takes HH:MM:SS, 00:00:00 to 23:59:59, not '24:00:00'"], ["the command ran"],
     {"QUORVALE_LOCAL_TIME": "24:00:00"}),
]


def WatchEnvironment(extra):
    # The caller's own, without the desktops of a run around this test, and with the case's.
    environment = {name: value for name, value in os.environ.items()
                   if not name.startswith(("CTEST_RESOURCE_GROUP", "QUORVALE_DESKTOP_", "QUORVALE_NEEDS_DESKTOP"))}
    environment.update(QUORVALE_WATCH_OUTPUT_SECONDS="2", QUORVALE_WATCH_RESULT_SECONDS="2", **extra)
    return environment


def RunCase(name, command, status, present, absent, extra={}):
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        pidFile = os.path.join(folder, "pid")
        environment = WatchEnvironment(extra)
        started = time.monotonic()
        try:
            run = subprocess.run([Watch, "sh", "-c", command.replace("{pid}", pidFile)], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=environment,
                                 timeout=DeadlineSeconds)
            output, code = run.stdout.decode("utf-8", "replace"), run.returncode
        except subprocess.TimeoutExpired as expired:
            output, code = (expired.stdout or b"").decode("utf-8", "replace"), None
        took = time.monotonic() - started
        pid = open(pidFile).read().strip() if os.path.exists(pidFile) else ""
        if code is None:
            failures.append("the watch did not end within %d s" % DeadlineSeconds)
        elif code != status:
            failures.append("exit code %d, not %d" % (code, status))
        for text in present:
            if text.replace("{pid}", pid) not in output:
                failures.append("output lacks %r" % text.replace("{pid}", pid))
        for text in absent:
            if text in output:
                failures.append("output holds %r" % text)
        if pid:
            alive = os.path.exists("/proc/%s" % pid) and "Z" not in open("/proc/%s/stat" % pid).read().split()[2:3]
            if name == "a result, then no exit" and alive:
                failures.append("the program that did not exit, pid %s, was left running" % pid)
            if alive:
                os.kill(int(pid), signal.SIGKILL)
    print("%s: %s (%.1f s)" % ("FAIL" if failures else "ok", name, took))
    for failure in failures:
        print("  " + failure)
    if failures:
        print("  the watch printed:\n    " + output.replace("\n", "\n    "))
    return not failures


def Main():
    passed = [RunCase(*case) for case in Cases]
    return 0 if all(passed) else 1


if __name__ == "__main__":
    sys.exit(Main())
