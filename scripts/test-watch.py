#!/usr/bin/env python3
# Runs one test command and watches how it ends. ctest waits until a test's output closes, so a
# process that the command started and that outlives it, or a test program that has printed its
# result but does not exit, shows only as a timeout. Here the run fails at once instead, naming
# the process that held on and what it was doing; and a program that printed its result and
# then ended other than with 0 is named with its exit code or signal.
# A test that needs a desktop of its own (QUORVALE_NEEDS_DESKTOP=1, tests/CMakeLists.txt) runs on
# the one that ctest allocated to it (CTEST_RESOURCE_GROUP_0_DESKTOPS, "id:I,slots:1"), with the
# DISPLAY and WINEPREFIX that scripts/headless.sh --desktops gave that desktop
# (QUORVALE_DESKTOP_<I>_DISPLAY and _PREFIX); given none, it fails at once, saying why.
# Usage: test-watch.py COMMAND [ARGS...]
# QUORVALE_WATCH_OUTPUT_SECONDS (10): how long the output may stay open after the command ended.
# QUORVALE_WATCH_RESULT_SECONDS (30): how long a GoogleTest program may run after its result.
# QUORVALE_LOCAL_TIME (HH:MM:SS): the command runs in a zone that puts the local time at that
# moment as it starts (tests/support/LocalZone.py).
import os
import re
import select
import signal
import subprocess
import sys
import time

# GoogleTest's line just before its summary: the program has nothing left to do but exit.
ResultLine = re.compile(rb"^\[==========\] \d+ tests? from \d+ test (suite|case)s? ran\.")
ClockTicks = os.sysconf("SC_CLK_TCK")
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))

from LocalZone import ZoneForLocalTime  # noqa: E402


def Seconds(name, default):
    return float(os.environ.get(name, default))


def ReadText(path):
    try:
        with open(path, "rb") as source:
            return source.read().decode("utf-8", "replace")
    except OSError:
        return ""


def CommandLine(pid):
    return ReadText("/proc/%d/cmdline" % pid).replace("\0", " ").strip() or "?"


def Age(pid):
    # Seconds since the process started: field 22 of its stat, after the parenthesised name.
    fields = ReadText("/proc/%d/stat" % pid).rpartition(")")[2].split()
    uptime = ReadText("/proc/uptime").split()
    if len(fields) < 20 or not uptime:
        return -1
    return int(float(uptime[0]) - int(fields[19]) / ClockTicks)


def Parent(pid):
    fields = ReadText("/proc/%d/stat" % pid).rpartition(")")[2].split()
    return int(fields[1]) if len(fields) > 1 else 0


def Processes():
    return [int(name) for name in os.listdir("/proc") if name.isdigit()]


def Holders(inode):
    # Every process but this one with a descriptor on the pipe.
    target = "pipe:[%d]" % inode
    rows = []
    for pid in Processes():
        if pid == os.getpid():
            continue
        try:
            descriptors = os.listdir("/proc/%d/fd" % pid)
        except OSError:
            continue
        held = []
        for descriptor in descriptors:
            try:
                if os.readlink("/proc/%d/fd/%s" % (pid, descriptor)) == target:
                    held.append(descriptor)
            except OSError:
                pass
        if held:
            rows.append((pid, held))
    return rows


def Descendants(root):
    parents = {pid: Parent(pid) for pid in Processes()}
    found = [root]
    for pid in found:
        found.extend(child for child, parent in parents.items() if parent == pid and child not in found)
    return found


def Say(text):
    sys.stdout.buffer.write(("test-watch: %s\n" % text).encode())
    sys.stdout.buffer.flush()


def DescribeThreads(pid):
    # What each thread waits in: its state, the kernel's wait channel and stack where readable.
    try:
        threads = sorted(os.listdir("/proc/%d/task" % pid), key=int)
    except OSError:
        return
    for thread in threads:
        base = "/proc/%d/task/%s" % (pid, thread)
        state = ReadText(base + "/stat").rpartition(")")[2].split()[:1]
        Say("  thread %s: state %s, wchan %s, %s" % (thread, state[0] if state else "?",
            ReadText(base + "/wchan") or "?", ReadText(base + "/comm").strip()))
        for line in ReadText(base + "/stack").splitlines()[:8]:
            Say("    " + line)


def ReportHolders(command, status, inode, waited):
    Say("%s ended with exit code %d, but %.0f s later its output is still held open by:" % (command, status, waited))
    for pid, descriptors in Holders(inode):
        Say("  pid %d (parent %d, started %d s ago, descriptors %s): %s"
            % (pid, Parent(pid), Age(pid), ",".join(descriptors), CommandLine(pid)))


def ReportStillRunning(command, pid, waited):
    Say("%s printed its result %.0f s ago and still runs:" % (command, waited))
    for process in Descendants(pid):
        Say("pid %d (started %d s ago): %s" % (process, Age(process), CommandLine(process)))
        DescribeThreads(process)


def ProgramName(command):
    # The test program named in the command: the first .exe, .py or .sh, else the command itself.
    for argument in command:
        if argument.endswith((".exe", ".py", ".sh")):
            return os.path.basename(argument)
    return os.path.basename(command[0])


def DesktopEnvironment():
    """The environment of the command, or a text that says why it cannot run."""
    environment = dict(os.environ)
    if environment.get("QUORVALE_NEEDS_DESKTOP") != "1":
        return environment, None
    allocation = environment.get("CTEST_RESOURCE_GROUP_0_DESKTOPS", "")
    if not allocation:
        return None, ("this test needs a desktop of its own, and ctest allocated it none: ctest hands the desktops "
                      "out only with the resource file that the test preset names (ctest --preset all), "
                      "which scripts/headless.sh --desktops writes for as long as it runs, as make test does")
    fields = dict(field.partition(":")[::2] for field in allocation.split(","))
    desktop = fields.get("id", "")
    display = environment.get("QUORVALE_DESKTOP_%s_DISPLAY" % desktop, "")
    prefix = environment.get("QUORVALE_DESKTOP_%s_PREFIX" % desktop, "")
    if not desktop or not display or not prefix:
        return None, ("ctest allocated this test the desktop %r, which no scripts/headless.sh --desktops around "
                      "this ctest made (it has no QUORVALE_DESKTOP_%s_DISPLAY and _PREFIX)" % (allocation, desktop))
    environment.update(DISPLAY=display, WINEPREFIX=prefix)
    return environment, None


def Main(arguments):
    if len(arguments) < 2:
        sys.stderr.write("usage: test-watch.py COMMAND [ARGS...]\n")
        return 2
    outputSeconds = Seconds("QUORVALE_WATCH_OUTPUT_SECONDS", 10)
    resultSeconds = Seconds("QUORVALE_WATCH_RESULT_SECONDS", 30)
    command = ProgramName(arguments[1:])
    environment, refusal = DesktopEnvironment()
    if refusal:
        Say("%s not started: %s" % (command, refusal))
        return 1
    if environment.get("QUORVALE_LOCAL_TIME"):
        try:
            environment["TZ"] = ZoneForLocalTime(environment["QUORVALE_LOCAL_TIME"])
        except ValueError as error:
            sys.stderr.write("test-watch: %s\n" % error)
            return 2
        Say("local time %s, in the zone %s" % (environment["QUORVALE_LOCAL_TIME"], environment["TZ"]))
    readEnd, writeEnd = os.pipe()
    inode = os.fstat(readEnd).st_ino
    child = subprocess.Popen(arguments[1:], stdout=writeEnd, stderr=writeEnd, env=environment)
    os.close(writeEnd)
    partial = b""
    ended = None
    resultAt = None
    closed = False
    while True:
        if not closed:
            ready, _, _ = select.select([readEnd], [], [], 0.2)
            if ready:
                data = os.read(readEnd, 65536)
                if not data:
                    closed = True
                else:
                    sys.stdout.buffer.write(data)
                    sys.stdout.buffer.flush()
                    lines = (partial + data).split(b"\n")
                    partial = lines.pop()
                    if resultAt is None and any(ResultLine.match(line.rstrip(b"\r")) for line in lines):
                        resultAt = time.monotonic()
        else:
            try:
                child.wait(timeout=0.2)
            except subprocess.TimeoutExpired:
                pass
        now = time.monotonic()
        if ended is None and child.poll() is not None:
            ended = now
        if ended is not None and closed:
            break
        if ended is not None and now - ended > outputSeconds:
            ReportHolders(command, child.returncode, inode, now - ended)
            return 1
        if ended is None and resultAt is not None and now - resultAt > resultSeconds:
            ReportStillRunning(command, child.pid, now - resultAt)
            # The test's own processes, which would otherwise hold its output until the timeout.
            for process in reversed(Descendants(child.pid)):
                try:
                    os.kill(process, signal.SIGKILL)
                except OSError:
                    pass
            child.wait()
            return 1
    status = child.returncode
    if status != 0 and resultAt is not None:
        # Its result printed, the program had nothing left to do: an exit code that says
        # otherwise came from the way it ended, which its output does not show.
        Say("%s printed its result and then ended %s" % (
            command, "by signal %d" % -status if status < 0 else "with exit code %d" % status))
    return 128 - status if status < 0 else status


if __name__ == "__main__":
    sys.exit(Main(sys.argv))
