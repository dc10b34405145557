#!/usr/bin/env python3
# scripts/run.sh without a display, as make run starts it, on dist/Quorvale.exe: it says that it
# started the clock and on which display, then that the clock shows, with a picture of the
# clock's window (not of the whole screen) at the path it names; on Ctrl+C (SIGINT to its process
# group) it says that the clock and its display stopped, ends with 0 and leaves no process of
# them behind. The Wine prefix and the picture are the test's own (RUN_PREFIX, RUN_PICTURE).
# Usage: RunTests.py PREFIX
import os
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

Script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "run.sh")
# Far beyond a first start, which makes the prefix: reached only by a run that hangs.
DeadlineSeconds = 180
# The display of its own, whose whole screen the picture must not be.
Screen = (1600, 900)


def ProcessesOf(prefix):
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % name, "rb") as file:
                if ("WINEPREFIX=" + prefix).encode() in file.read().split(b"\0"):
                    found.append(int(name))
        except OSError:
            pass
    return found


def PngSize(path):
    with open(path, "rb") as file:
        header = file.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", header[16:24])


class Run:
    # run.sh in a session of its own, with SIGINT at its default as a terminal's Ctrl+C finds it.
    def __init__(self, prefix, picture):
        environment = dict(os.environ, RUN_PREFIX=prefix, RUN_PICTURE=picture)
        environment.pop("DISPLAY", None)
        self.process = subprocess.Popen(["bash", Script], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, env=environment, start_new_session=True,
                                        preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        self.lines = []
        self.reader = threading.Thread(target=self.Read)
        self.reader.start()

    def Read(self):
        for line in self.process.stdout:
            self.lines.append(line.decode("utf-8", "replace").rstrip("\n"))

    def WaitFor(self, text):
        deadline = time.monotonic() + DeadlineSeconds
        while not any(text in line for line in self.lines) and self.process.poll() is None \
                and time.monotonic() < deadline:
            time.sleep(0.1)
        self.reader.join(0.5 if self.process.poll() is not None else 0)
        return any(text in line for line in self.lines)

    def End(self):
        try:
            code = self.process.wait(DeadlineSeconds)
        except subprocess.TimeoutExpired:
            code = None
        self.reader.join(5)
        return code


def Main(arguments):
    if len(arguments) != 2:
        sys.stderr.write("usage: RunTests.py PREFIX\n")
        return 2
    prefix = os.path.abspath(arguments[1])
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        picture = os.path.join(folder, "clock.png")
        run = Run(prefix, picture)
        try:
            started = run.WaitFor("run: started the clock")
            if not started or not any("on Xvfb :" in line for line in run.lines if "started the clock" in line):
                failures.append("no line says that it started the clock on Xvfb :N")
            if not run.WaitFor("press Ctrl+C"):
                failures.append("no line says that Ctrl+C stops it")
            elif not any("the clock shows" in line and picture in line for line in run.lines):
                failures.append("no line says that the clock shows, naming the picture %s" % picture)
            size = PngSize(picture) if os.path.exists(picture) else None
            if size is None:
                failures.append("no picture at %s once the clock showed" % picture)
            elif not (400 <= size[0] < Screen[0] and size[1] < Screen[1]):
                failures.append("the picture is %dx%d, not of the clock's window within the %dx%d screen"
                                % (size + Screen))
            if run.process.poll() is None:
                os.killpg(run.process.pid, signal.SIGINT)
            code = run.End()
            if code is None:
                failures.append("run.sh did not end within %d s of Ctrl+C" % DeadlineSeconds)
            elif code != 0:
                failures.append("run.sh ended with %d after Ctrl+C, not 0" % code)
            if not run.lines or run.lines[-1] != "run: stopped the clock and its display (Xvfb)":
                failures.append("the last line is %r, not that the clock and its display stopped"
                                % (run.lines[-1] if run.lines else None))
            left = ProcessesOf(prefix)
            if left:
                failures.append("processes of the clock left after it stopped: %s" % left)
        finally:
            # Whatever the run left: its group, and what it started in sessions of their own.
            if run.process.poll() is None:
                os.killpg(run.process.pid, signal.SIGKILL)
                run.process.wait()
            for pid in ProcessesOf(prefix):
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
    for failure in failures:
        print("FAIL: " + failure)
    if failures:
        print("run.sh printed:\n  " + "\n  ".join(run.lines))
        return 1
    print("ok: run.sh started the clock, showed its window and stopped it on Ctrl+C")
    return 0


if __name__ == "__main__":
    sys.exit(Main(sys.argv))
