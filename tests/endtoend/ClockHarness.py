"""Starts the built clock under Wine and watches it from a second process, as a user's
machine would: through ClockProbe.exe (tests/tools) and real input by xdotool.

Environment: QUORVALE_EXE and QUORVALE_PROBE, the paths of the clock and of the probe;
DISPLAY, WINEPREFIX and a running wineserver come from scripts/headless.sh. The Wine
desktop sits at 0,0 of the X screen, so Win32 screen coordinates are X coordinates.

    clock = StartClock()           # waits for its window: clock.window, .pid, .thread, .process
    Probe(clock, "find")           # ClockProbe's lines, parsed: [{"kind": "window", "hwnd": ...}]
    FindWindow(clock)              # the window line: rect, styles, active/focus/capture of its thread
    ReadBars(clock)                # {barId: bar line}: min, max, page, pos, trackpos, rect, arrow
    Watch(clock, period, seconds)  # samples {"before", "after", "spread", "ok", "bars"} with
                                   # bars = {barId: (min, max, page, pos)}; before and after are
                                   # the observer's local time, in milliseconds of the day
    DecodeTime(sample)             # "HHMMSS" that the bars' pages show, or None
    AllowedTimes(sample)           # the time texts a correct clock may show in that sample
    WaitExit(clock, seconds)       # the exit code, or None while it still runs
    StopClock(clock)               # closes it as its close button would (kills it if that fails)
    Xdotool("mousemove", 10, 20)   # real input on the test display
    PointOn(bar, "arrow")          # a screen point on a bar's near arrow, or "track": its far end
    Press(clock, bar, point)       # holds the left button there until the bar has the capture;
                                   # the clock then runs the control's tracking loop, no passes
    RunTests([TestA, TestB])       # runs plain functions as unittest cases, exits 0 or 1;
                                   # every clock still running after a test is stopped
    Checks.assertEqual(...)        # the assertions of unittest, for those functions

Also: RunProbe(arguments) for the probe without a clock, ParseLine and ParseSample for its
lines, TimeText, DescribeSample, GlyphTable, BarIds, LitPage, DarkPage, IsVertical, Middle.
A sample's 42 reads leave the probe together and the clock answers them inside its message
pump, so a sample shows the bars between two passes (on a busy machine, now and then, across
two pump steps in a row).
"""

import os
import subprocess
import sys
import time
import types
import unittest

Checks = unittest.TestCase()
Checks.maxDiff = None

# Segments of a digit in bar order (upper left, lower left, top, middle, bottom, upper right,
# lower right); 1 lit, 0 dark.
GlyphTable = {
    "0": (1, 1, 1, 0, 1, 1, 1),
    "1": (0, 0, 0, 0, 0, 1, 1),
    "2": (0, 1, 1, 1, 1, 1, 0),
    "3": (0, 0, 1, 1, 1, 1, 1),
    "4": (1, 0, 0, 1, 0, 1, 1),
    "5": (1, 0, 1, 1, 1, 0, 1),
    "6": (1, 1, 1, 1, 1, 0, 1),
    "7": (0, 0, 1, 0, 0, 1, 1),
    "8": (1, 1, 1, 1, 1, 1, 1),
    "9": (1, 0, 1, 1, 1, 1, 1),
}
DigitOfFlags = {flags: digit for digit, flags in GlyphTable.items()}

BarIds = [1000 + 10 * digit + segment for digit in range(1, 7) for segment in range(1, 8)]
LitPage = 5
DarkPage = 1
VerticalStyle = 0x1   # SBS_VERT

# A new second shows from the pass after the one whose time sample saw it; a pass takes
# some tens of milliseconds, and this allows for a slow one.
ShownLagMilliseconds = 250

Exe = os.environ.get("QUORVALE_EXE", "")
ProbeExe = os.environ.get("QUORVALE_PROBE", "")
StartedClocks = []


def WineEnvironment():
    environment = dict(os.environ)
    environment.setdefault("WINEDEBUG", "-all")
    return environment


def ParseLine(text):
    """'kind key=value ...' as a dict; values that read as numbers become ints."""
    words = text.split()
    line = {"kind": words[0] if words else ""}
    for word in words[1:]:
        key, _, value = word.partition("=")
        try:
            line[key] = int(value, 0)
        except ValueError:
            line[key] = value
    return line


def RunProbe(arguments, check=True, timeout=30):
    """Runs ClockProbe.exe; returns (exit code, parsed lines, output text)."""
    result = subprocess.run(["wine", ProbeExe] + [str(argument) for argument in arguments],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            env=WineEnvironment(), timeout=timeout, text=True)
    lines = [ParseLine(text) for text in result.stdout.splitlines() if text.strip()]
    if check and result.returncode != 0:
        raise AssertionError("ClockProbe %s ended with %d:\n%s" % (" ".join(map(str, arguments)), result.returncode,
                                                                   result.stdout))
    return result.returncode, lines, result.stdout


def Probe(clock, *arguments, check=True, timeout=30):
    """ClockProbe aimed at this clock's window; returns the parsed lines."""
    return RunProbe(["--window", clock.window] + list(arguments), check=check, timeout=timeout)[1]


def StartClock(arguments=(), wait=15, environment=None, launcher=()):
    """Starts the clock and waits for its window; windows that were there before are ignored.
    environment: variables added to the clock's own (the probe keeps the test's); launcher: a
    Windows program and its arguments that start the clock, as in [launcher..., clock, arguments...]."""
    excluded = []
    for line in RunProbe(["list"])[1]:
        excluded += ["--exclude", line["hwnd"]]
    clockEnvironment = WineEnvironment()
    clockEnvironment.update(environment or {})
    process = subprocess.Popen(["wine"] + list(launcher) + [Exe] + list(arguments), stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=clockEnvironment)
    code, lines, text = RunProbe(excluded + ["--wait", int(wait * 1000), "find"], check=False, timeout=wait + 30)
    if code != 0:
        process.kill()
        process.wait()
        raise AssertionError("the clock's window did not appear within %d s:\n%s" % (wait, text))
    found = lines[0]
    clock = types.SimpleNamespace(process=process, window=found["hwnd"], pid=found["pid"], thread=found["thread"])
    StartedClocks.append(clock)
    return clock


def WaitExit(clock, seconds):
    try:
        return clock.process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        return None


def StopClock(clock):
    if clock.process.poll() is None:
        RunProbe(["--window", clock.window, "send", "WM_SYSCOMMAND", "SC_CLOSE"], check=False)
        if WaitExit(clock, 5) is None:
            clock.process.kill()
    return clock.process.wait()


def StopStartedClocks():
    while StartedClocks:
        StopClock(StartedClocks.pop())


def FindWindow(clock):
    return Probe(clock, "find")[0]


def ReadBars(clock):
    return {line["id"]: line for line in Probe(clock, "bars")}


def ParseSample(line):
    values = [tuple(int(number) for number in bar.split(":")) for bar in line["bars"].split(",")]
    return {"n": line["n"], "before": line["before"], "after": line["after"], "spread": line["spread"],
            "ok": line["ok"], "bars": dict(zip(BarIds, values))}


def Watch(clock, period, seconds):
    """Samples of all 42 bars every period ms (0: as fast as the clock answers)."""
    lines = Probe(clock, "watch", period, int(seconds * 1000), timeout=seconds + 30)
    return [ParseSample(line) for line in lines if line["kind"] == "sample"]


def DecodeTime(sample):
    """The six digits that the bars show (page 5 lit, page 1 dark), or None for any other look."""
    text = ""
    for digit in range(6):
        flags = []
        for barId in BarIds[7 * digit:7 * digit + 7]:
            page = sample["bars"][barId][2]
            if page not in (LitPage, DarkPage):
                return None
            flags.append(1 if page == LitPage else 0)
        if tuple(flags) not in DigitOfFlags:
            return None
        text += DigitOfFlags[tuple(flags)]
    return text


def TimeText(millisecondOfDay):
    seconds = (millisecondOfDay // 1000) % 86400
    return "%02d%02d%02d" % (seconds // 3600, seconds // 60 % 60, seconds % 60)


def AllowedTimes(sample):
    """The observer's seconds from a little before its read to just after it."""
    first = sample["before"] - ShownLagMilliseconds
    last = sample["after"] if sample["after"] >= sample["before"] else sample["after"] + 86400000
    return [TimeText(second * 1000) for second in range(first // 1000, last // 1000 + 1)]


def DescribeSample(sample):
    bars = " ".join("%d:%d/%d" % (barId, value[2], value[3]) for barId, value in sample["bars"].items())
    return "sample %d read %s.%03d..%s.%03d shows %s: %s" % (
        sample["n"], TimeText(sample["before"]), sample["before"] % 1000, TimeText(sample["after"]),
        sample["after"] % 1000, DecodeTime(sample), bars)


def Xdotool(*arguments):
    subprocess.run(["xdotool"] + [str(argument) for argument in arguments], check=True, timeout=30,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)


def IsVertical(bar):
    return bool(bar["style"] & VerticalStyle)


def Middle(low, high):
    return (low + high) // 2


def PointOn(bar, part):
    """A screen point on a bar: "arrow", the middle of the near arrow (top or left); "track",
    the track's last unit next to the far arrow, which neither a lit nor a dark thumb covers."""
    vertical = IsVertical(bar)
    start, end = (bar["top"], bar["bottom"]) if vertical else (bar["left"], bar["right"])
    along = start + bar["arrow"] // 2 if part == "arrow" else end - bar["arrow"] - 3
    across = Middle(bar["left"], bar["right"]) if vertical else Middle(bar["top"], bar["bottom"])
    return (across, along) if vertical else (along, across)


def Press(clock, bar, point):
    """Moves the pointer there and holds the left button, until the bar has the mouse capture
    (the clock takes the press from its queue in one of its next passes)."""
    Xdotool("mousemove", point[0], point[1], "mousedown", 1)
    deadline = time.monotonic() + 3
    capture = FindWindow(clock)["capture"]
    while capture != bar["hwnd"] and time.monotonic() < deadline:
        capture = FindWindow(clock)["capture"]
    if capture != bar["hwnd"]:
        Xdotool("mouseup", 1)
        Checks.fail("a press at %s went to window 0x%x, not bar %d (0x%x)" % (point, capture, bar["id"], bar["hwnd"]))


def RunTests(tests):
    suite = unittest.TestSuite(
        unittest.FunctionTestCase(test, tearDown=StopStartedClocks) for test in tests)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    StopStartedClocks()
    sys.exit(0 if result.wasSuccessful() else 1)
