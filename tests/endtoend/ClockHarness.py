"""Starts the built clock under Wine and watches it from a second process, as a user's
machine would: through ClockProbe.exe (tests/tools) and real input by xdotool.

Environment: QUORVALE_EXE and QUORVALE_PROBE, the paths of the clock and of the probe;
DISPLAY, WINEPREFIX and a running wineserver come from scripts/headless.sh. The Wine
desktop sits at 0,0 of the X screen, so Win32 screen coordinates are X coordinates.

    clock = StartClock()           # waits for its window: clock.window, .pid, .thread, .process,
                                   # and .probe: the clock's own ClockProbe, ended by StopClock
    Probe(clock, "find")           # ClockProbe's lines, parsed: [{"kind": "window", "hwnd": ...}]
    FindWindow(clock)              # the window line: rect, styles, active/focus/capture of its thread
    ReadBars(clock)                # {barId: bar line}: min, max, page, pos, trackpos, rect, arrow,
                                   # and before and after: when the 42 bars were read together
    Watch(clock, period, seconds)  # samples {"before", "after", "span", "whole", "ok",
                                   # "passes", "since", "shows", "from", "bars"} with bars =
                                   # {barId: (min, max, page, pos)}; before and after are the
                                   # observer's local time, in milliseconds of the day; span, from
                                   # the first read sent to the last answer (us), whole, 1 when
                                   # that shows all 42 answered in one pump step; passes, the
                                   # passes since the sample numbered since, as the sweep tells
                                   # them, -1 where it cannot; shows, the time the observer
                                   # decoded ('?' for a digit that spells no glyph), and from,
                                   # the earliest moment whose second it may show
    WatchUntil(clock, passes=10)   # samples until the goals are reached: passes, singles (pairs
                                   # one pass apart), positions (of every thumb lit throughout),
                                   # newSeconds (changes of the time shown), showsTime, whole;
                                   # fails when a deadline that only a hung clock reaches passes
                                   # first, and at once on a sweep fault (AssertNoSweepFault)
    WatchToward(clock, 0, HungSeconds, passes=10)   # the same without failing: (samples, the
                                   # watch's last line); AssertReached(line, goals) judges it
    watch = StartWatch(clock)      # samples in the background, while the test acts ...
    WaitForWatched(watch, 10, "")  # (waits until it has taken so many)
    EndWatch(watch)                # ... until this; returns them
    DecodeTime(sample)             # "HHMMSS" that the observer read off the bars, or None
    AssertShowsOneOf(sample, times, context)   # the one rule for the time shown: a sample
                                   # shown whole shows one of the times; only one that may be
                                   # torn may mix two seconds in a row among them; returns it
    AssertSecondsInOrder(shown, context)   # the seconds shown follow in order, a skip only
                                   # where the clock may have taken no time sample between
    AllowedTimes(sample)           # the time texts a correct clock may show in that sample
    AfterAPass(samples)            # the samples a pass or more after the first
    TimesBetween(first, last)      # the time texts it may show from one sample to a later one
    BarsAsSample(ReadBars(clock))  # a reading of ReadBars as a sample
    LitIn(times)                   # the bars that those times light
    WaitFor(condition, what)       # polls a test's own condition up to the same deadline
    CursorAt()                     # the cursor's screen position
    WaitExit(clock, seconds)       # the exit code, or None while it still runs
    StopClock(clock)               # closes it as its close button would (kills it if that fails)
    Xdotool("mousemove", 10, 20)   # real input on the test display
    PointOn(bar, "arrow")          # a screen point on a bar's near arrow, or "far arrow",
                                   # "track" (its far end), "middle"; Along(bar, offset) any other
    bars, bar = WaitForBar(clock, LitPage, True, "a hold")   # a bar of that kind in the digits
                                   # that change least often, PickBar(bars, page, vertical)
    Press(clock, bar, point)       # holds the left button there until the bar has the capture;
                                   # the clock then runs the control's tracking loop, no passes
    Release(clock, context)        # lets go, until no window holds the capture; Click does both
    TypeKeys(clock, ["Escape"])    # typed with the pointer over the caption (PointerOverCaption)
    WaitUntilInputHandled(clock)   # a click that shows that all posted messages and earlier
                                   # input have been handled
    WatchAfterInput(clock)         # a watch of passes enough to judge the bars after an action
    WaitUntilPostedHandled(clock)  # a posted message whose effect shows that all posted before
                                   # have been handled, also inside a loop of the platform
    HoldButton(clock, bar, point)  # holds the button on a bar for HoldSeconds, watched
                                   # throughout: (samples before, while held, after the release)
    StopStartedClocks()            # stops every clock still running and ends its probe
    class SomeTests(ClockTestCase) # a unittest.TestCase whose tearDown does that

Also: RunProbe(arguments) for the questions without a clock (one probe serves them all),
ParseLine and ParseSample for its lines, TimeText, TimesFromTo, DescribeSample, WaitForCapture,
WatchedSoFar, IsVertical, Middle, ThumbOffset and ThumbCovers (where a bar's thumb is drawn),
PointInCaption, WatchedPasses, WatchedPositions, StableDigits, HungSeconds; the tests' tables,
read from their headers in tests/support by ReadExpected.py: Sweep (ExpectedSweep.h),
GlyphTable (ExpectedGlyphs.h), BarIds, LitPage, DarkPage, Minimum, Maximum, TopLevel
(ExpectedBars.h), WindowPlace (ExpectedWindow.h); PagesOfTime, TornBetween (a read cut in two by a new second), TornAcross
(the same for two seconds in a row among several) and SecondOfDay for the tests of the time
shown.
The time shown and the moment from which it may show it are the observer's (its shows= and
from=); the glyph table here only tells which bars a time lights.
A sample's 42 reads leave the probe together and the clock answers them inside its message
pump, so a sample shows the bars between two passes; on a busy machine its answers may come
from several pump steps. Only the timing tells which: a sample whose first read was sent and
last answer came within the pump's sleep (its "whole" is 1) was answered in one step, and is
judged strictly (AssertShowsOneOf, and the observer's sweep, AssertNoSweepFault); any other may
be torn (docs/RELIABILITY.md, "Torn only where the timing allows it").

Nothing here waits for a fixed time and then expects a count: a wait is for a condition (so
many passes seen, a time shown, the end of the process), with a deadline that only a hung
clock reaches, however busy the machine.
"""

import atexit
import os
import select
import subprocess
import sys
import tempfile
import time
import types
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from ReadExpected import ReadBarConstants, ReadGlyphTable, ReadSweep, ReadWindowPlace   # noqa: E402

GlyphTable = ReadGlyphTable()
Sweep = ReadSweep()
Bars = ReadBarConstants()
WindowPlace = ReadWindowPlace()

BarIds = [Bars["BarIdBase"] + Bars["BarIdStep"] * digit + segment for digit in range(1, Bars["Digits"] + 1)
          for segment in range(1, Bars["Segments"] + 1)]
LitPage = Bars["LitPage"]
DarkPage = Bars["DarkPage"]
Minimum = Bars["Minimum"]
Maximum = Bars["Maximum"]
TopLevel = Bars["TopLevel"]
VerticalStyle = Bars["VerticalBarStyle"] & ~Bars["HorizontalBarStyle"]   # SBS_VERT

# The deadline of every wait: a clock that runs is far faster, however busy the machine.
HungSeconds = 60

Exe = os.environ.get("QUORVALE_EXE", "")
ProbeExe = os.environ.get("QUORVALE_PROBE", "")
StartedClocks = []


def WineEnvironment():
    environment = dict(os.environ)
    environment.setdefault("WINEDEBUG", "-all")
    return environment


# Fields that stay text though they may read as numbers: the time shown.
TextFields = ("shows",)


def ParseLine(text):
    """'kind key=value ...' as a dict; values that read as numbers become ints."""
    words = text.split()
    line = {"kind": words[0] if words else ""}
    for word in words[1:]:
        key, _, value = word.partition("=")
        try:
            line[key] = value if key in TextFields else int(value, 0)
        except ValueError:
            line[key] = value
    return line


def StartProbe():
    """A ClockProbe that answers command lines on its standard input (ClockProbe serve)."""
    process = subprocess.Popen(["wine", ProbeExe, "serve"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, env=WineEnvironment(), bufsize=0)
    return types.SimpleNamespace(process=process, pending=b"")


def EndProbe(probe):
    """Ends a probe: the end of its input ends it."""
    if probe.process.poll() is None:
        try:
            probe.process.stdin.close()
            probe.process.wait(timeout=HungSeconds)
        except (OSError, subprocess.TimeoutExpired):
            probe.process.kill()
            probe.process.wait()
    probe.process.stdout.close()


def Ask(probe, arguments, check=True, timeout=HungSeconds + 30):
    """One command line to a probe; returns (its status, parsed lines, output text)."""
    command = " ".join(str(argument) for argument in arguments)
    if probe.process.poll() is not None:
        raise AssertionError("ClockProbe ended (%s) before %s" % (probe.process.returncode, command))
    probe.process.stdin.write((command + "\n").encode())
    probe.process.stdin.flush()
    deadline = time.monotonic() + timeout
    answered = []
    while True:
        newline = probe.pending.find(b"\n")
        if newline >= 0:
            line = probe.pending[:newline].decode(errors="replace").rstrip("\r")
            probe.pending = probe.pending[newline + 1:]
            if line.startswith("end status="):
                code = int(line.partition("=")[2])
                break
            answered.append(line)
            continue
        left = deadline - time.monotonic()
        ready = select.select([probe.process.stdout], [], [], left)[0] if left > 0 else []
        chunk = os.read(probe.process.stdout.fileno(), 65536) if ready else b""
        if not chunk:
            probe.process.kill()
            probe.process.wait()
            raise AssertionError("ClockProbe %s: no answer within %d s:\n%s" % (command, timeout,
                                                                              "\n".join(answered)[-2000:]))
        probe.pending += chunk
    text = "\n".join(answered)
    lines = [ParseLine(line) for line in text.splitlines() if line.strip()]
    if check and code != 0:
        raise AssertionError("ClockProbe %s ended with %d:\n%s" % (command, code, text))
    return code, lines, text


SharedProbes = []


def EndSharedProbe():
    while SharedProbes:
        EndProbe(SharedProbes.pop())


atexit.register(EndSharedProbe)


def RunProbe(arguments, check=True, timeout=HungSeconds + 30):
    """A question without a clock of its own (list, cursor, a window to find), to the one probe
    that answers them all; returns (exit code, parsed lines, output text)."""
    if not SharedProbes or SharedProbes[0].process.poll() is not None:
        EndSharedProbe()
        SharedProbes.append(StartProbe())
    return Ask(SharedProbes[0], arguments, check=check, timeout=timeout)


def Probe(clock, *arguments, check=True, timeout=HungSeconds + 30):
    """A question to the clock's own probe, aimed at its window; returns the parsed lines."""
    return Ask(clock.probe, ["--window", clock.window] + list(arguments), check=check, timeout=timeout)[1]


def StartClock(arguments=(), wait=HungSeconds, environment=None, launcher=()):
    """Starts the clock and waits for its window; windows that were there before are ignored.
    environment: variables added to the clock's own (the probe keeps the test's); launcher: a
    Windows program and its arguments that start the clock, as in [launcher..., clock, arguments...].
    The clock gets a probe of its own, which StopClock ends."""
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
    clock = types.SimpleNamespace(process=process, window=found["hwnd"], pid=found["pid"], thread=found["thread"],
                                  probe=StartProbe())
    StartedClocks.append(clock)
    return clock


def WaitExit(clock, seconds):
    try:
        return clock.process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        return None


def StopClock(clock):
    """Closes the clock as its close button would (kills it if that fails) and ends its probe;
    its exit code."""
    try:
        if clock.process.poll() is None:
            Probe(clock, "send", "WM_SYSCOMMAND", "SC_CLOSE", check=False)
    finally:
        if clock.process.poll() is None and WaitExit(clock, HungSeconds) is None:
            clock.process.kill()
        EndProbe(clock.probe)
    return clock.process.wait()


def StopStartedClocks():
    """Stops every clock still running (and ends its probe): the tearDown of a test class."""
    while StartedClocks:
        StopClock(StartedClocks.pop())


def FindWindow(clock):
    return Probe(clock, "find")[0]


def ReadBars(clock):
    return {line["id"]: line for line in Probe(clock, "bars") if line["kind"] == "bar"}


def ParseSample(line):
    values = [tuple(int(number) for number in bar.split(":")) for bar in line["bars"].split(",")]
    return {"n": line["n"], "before": line["before"], "after": line["after"], "span": line["span"],
            "whole": line["whole"], "ok": line["ok"], "passes": line.get("passes", -1),
            "since": line.get("since", -1), "shows": line["shows"], "from": line["from"],
            "bars": dict(zip(BarIds, values))}


GoalWords = {"passes": "passes", "singles": "singles", "positions": "positions", "newSeconds": "seconds",
             "showsTime": "shows", "whole": "whole"}


def GoalArguments(goals):
    return ["%s=%d" % (GoalWords[name], int(value)) for name, value in sorted(goals.items()) if value]


def AssertNoSweepFault(samples, watched):
    """Fails when the watch saw a sweep fault: two samples shown whole by their timing alone (their
    whole=1), the same second or one apart, whose thumbs no one count of passes explains. The
    watch ends at the first such fault."""
    if watched.get("sweepfaults", 0) > 0:
        byNumber = {sample["n"]: sample for sample in samples}
        raise AssertionError("the thumbs did not sweep one step a pass together: no count of passes carries every "
                             "thumb lit in both from sample %d to sample %d, both shown whole by their timing:\n%s\n%s" % (
                                 watched["faultsince"], watched["fault"],
                                 DescribeSample(byNumber[watched["faultsince"]]), DescribeSample(byNumber[watched["fault"]])))


def WatchToward(clock, period, seconds, **goals):
    """Samples every period ms until the goals (see WatchUntil) are reached or the seconds have
    passed; returns the samples and the watch's last line ("reached", and the counts). Fails at
    once on a sweep fault (AssertNoSweepFault)."""
    lines = Probe(clock, "watch", period, int(seconds * 1000), *GoalArguments(goals), timeout=seconds + HungSeconds)
    watched = [line for line in lines if line["kind"] == "watched"]
    samples = [ParseSample(line) for line in lines if line["kind"] == "sample"]
    AssertNoSweepFault(samples, watched[-1] if watched else {})
    return samples, (watched[-1] if watched else {})


def AssertReached(watched, goals, seconds=HungSeconds, samples=()):
    """Fails unless the watch's last line says the goals were reached; names the last sample."""
    if watched.get("reached") != 1:
        raise AssertionError("the clock did not show %s within %d s: %s%s" % (
            ", ".join(GoalArguments(goals)), seconds, " ".join("%s=%s" % item for item in sorted(watched.items())),
            "; the last " + DescribeSample(samples[-1]) if samples else ""))


def Watch(clock, period, seconds, **goals):
    """Samples of all 42 bars every period ms (0: as fast as the clock answers), for the given
    seconds; with goals (see WatchUntil), until they are reached, the seconds being the deadline."""
    samples, watched = WatchToward(clock, period, seconds, **goals)
    if goals:
        AssertReached(watched, goals, seconds, samples)
    return samples


def WatchUntil(clock, period=0, **goals):
    """Samples until every goal is reached: passes=N passes seen (samples that changed),
    singles=N pairs of samples one pass apart (every thumb lit in both moved one step),
    positions=N places seen of every thumb lit in all samples, newSeconds=N changes of the time
    shown, showsTime=1 the last sample shows the local time, whole=N samples shown whole by
    their timing, which are judged strictly; fails when a deadline that only a hung clock
    reaches passes first."""
    return Watch(clock, period, HungSeconds, **goals)


def StartWatch(clock, period=0):
    """A watch in the background, while the test acts on the clock; EndWatch stops it. Its
    lines go to a file: a pipe read only at the end would fill and stall it."""
    output = tempfile.TemporaryFile(mode="w+")
    process = subprocess.Popen(["wine", ProbeExe, "--window", str(clock.window), "watch", str(period),
                                str(HungSeconds * 1000), "stdin"], stdin=subprocess.PIPE, stdout=output,
                               stderr=subprocess.DEVNULL, env=WineEnvironment(), text=True)
    return types.SimpleNamespace(process=process, output=output)


def WatchedSoFar(watch):
    """The samples a background watch has taken so far."""
    text = os.pread(watch.output.fileno(), os.fstat(watch.output.fileno()).st_size, 0).decode(errors="replace")
    return [ParseSample(ParseLine(line)) for line in text.splitlines()[:-1] if line.startswith("sample ")]


def WaitForWatched(watch, count, what):
    """Waits until a background watch has taken count samples; fails at once when the watch
    ended first (at a sweep fault, which EndWatch names)."""
    def Taken():
        if watch.process.poll() is not None and len(WatchedSoFar(watch)) < count:
            raise AssertionError("the background watch ended after %d of %d samples" % (len(WatchedSoFar(watch)),
                                                                                      count))
        return len(WatchedSoFar(watch)) >= count

    WaitFor(Taken, what,
            seen=lambda: "%d of %d samples, the watch %s" % (len(WatchedSoFar(watch)), count, "running" if
                                                              watch.process.poll() is None else "ended"))


def EndWatch(watch):
    """Stops a background watch; its samples, and its last line."""
    try:
        watch.process.communicate("stop\n", timeout=HungSeconds)
    except subprocess.TimeoutExpired:
        watch.process.kill()
        watch.process.wait()
        raise AssertionError("the background watch did not stop")
    watch.output.seek(0)
    text = watch.output.read()
    watch.output.close()
    lines = [ParseLine(line) for line in text.splitlines() if line.strip()]
    if watch.process.returncode != 0:
        raise AssertionError("the background watch failed:\n" + text[-2000:])
    samples = [ParseSample(line) for line in lines if line["kind"] == "sample"]
    watched = [line for line in lines if line["kind"] == "watched"]
    AssertNoSweepFault(samples, watched[-1] if watched else {})
    return samples


def PagesOfTime(text):
    pages = []
    for digit in text:
        pages += [LitPage if lit else DarkPage for lit in GlyphTable[digit]]
    return dict(zip(BarIds, pages))


def TornBetween(sample, times):
    """1 when every bar shows the page of one of the times: a read that a new second's first
    pass cut in two."""
    candidates = [PagesOfTime(text) for text in times]
    return all(any(sample["bars"][barId][2] == pages[barId] for pages in candidates) for barId in BarIds)


def TornAcross(sample, times):
    """1 when the sample mixes the pages of two seconds in a row among the times (consecutive
    seconds): a read that the first pass of the later one cut in two, which a pass, setting
    all 42 bars at once, can do only there."""
    return any(TornBetween(sample, pair) for pair in zip(times, times[1:]))


def AssertShowsOneOf(sample, times, context):
    """The one rule for the time a sample shows, given the times (consecutive seconds) that a
    correct clock may show in it: a sample shown whole by its timing (whole=1: all 42 reads
    answered in one pump step) shows exactly one of them on all 42 bars. Only a sample whose
    timing allows that some reads were answered a pass after others may instead mix the pages of
    two seconds in a row among them (TornAcross): read across the first pass of the later one.
    Returns the time it shows, or None for such a torn one; fails otherwise."""
    text = DecodeTime(sample)
    if text in times:
        return text
    if not sample["whole"] and TornAcross(sample, times):
        return None
    raise AssertionError("%s: shows %s where the time is one of %s%s: %s" % (
        context, sample["shows"], times, " (a sample shown whole by its timing)" if sample["whole"] else "",
        DescribeSample(sample)))


def AssertSecondsInOrder(shown, context):
    """shown: (sample, time text) of the samples that show one time, in the order read. Every
    second shows up, in order, none skipped, except where a correct clock may have taken no
    time sample in the seconds between: a pass waits more than a second on a busy machine, and
    the observer may look away. A skip from one time to one k seconds on is allowed only when,
    from the earliest moment whose second the last sample of the earlier time may show (its
    from) to the end of the first sample of the later one, more than k - 1 seconds passed. A
    clock held up that long passes; a clock that skips a second, read pass by pass, fails.
    Returns the number of changes seen."""
    changes = 0
    for (earlier, text), (later, nextText) in zip(shown, shown[1:]):
        if text == nextText:
            continue
        changes += 1
        step = (SecondOfDay(nextText) - SecondOfDay(text)) % 86400
        window = (later["after"] - ShownFrom(earlier)) % 86400000
        if not (step == 1 or (1 < step < 10 and window > (step - 1) * 1000)):
            raise AssertionError("%s: from %s to %s in %d ms, between\n%s\n%s" % (
                context, text, nextText, window, DescribeSample(earlier), DescribeSample(later)))
    return changes


def SecondOfDay(text):
    return int(text[:2]) * 3600 + int(text[2:4]) * 60 + int(text[4:])


def DecodeTime(sample):
    """The six digits that the observer read off the bars, or None when some digit spells no
    glyph."""
    return None if "?" in sample["shows"] else sample["shows"]


def TimeText(millisecondOfDay):
    seconds = (millisecondOfDay // 1000) % 86400
    return "%02d%02d%02d" % (seconds // 3600, seconds // 60 % 60, seconds % 60)


def ShownFrom(sample):
    """The earliest moment (ms of the day) whose second the sample may show, as the observer
    says (from=), counted from the day of the sample's read."""
    return sample["from"] if sample["from"] <= sample["before"] else sample["from"] - 86400000


def AfterAPass(samples):
    """The samples from the first one a pass after the first of them. A watch that begins when
    the clock has stood still (a button held on it, or the click of WaitUntilInputHandled) may
    first see a pass that still shows the time taken before it stood still."""
    first = samples[0]["bars"] if samples else None
    return [sample for index, sample in enumerate(samples)
            if any(earlier["bars"] != first for earlier in samples[1:index + 1])]


def TimesFromTo(first, last):
    """The time texts of the seconds from one moment to a later one (ms of the day)."""
    while last < first:
        last += 86400000
    return [TimeText(second * 1000) for second in range(first // 1000, last // 1000 + 1)]


def AllowedTimes(sample):
    """The seconds a correct clock may show in the sample: from the time sampled two passes
    before its read (or, for a sample that cannot say, a little before its read) to just after."""
    return TimesFromTo(ShownFrom(sample), sample["after"])


def MomentOf(text, near):
    """The start (ms of the day) of the second a time text names, the nearest one at or before
    the moment near."""
    start = (int(text[:2]) * 3600 + int(text[2:4]) * 60 + int(text[4:])) * 1000
    return start if start <= near + 1000 else start - 86400000


def TimesBetween(first, last):
    """The time texts a correct clock may show from one sample to a later one: from the time
    the first shows (or may show) to the end of the last."""
    start = ShownFrom(first)
    shown = DecodeTime(first)
    if shown is not None:
        start = min(start, MomentOf(shown, first["before"]))
    return TimesFromTo(start, last["after"])


def BarsAsSample(bars):
    """ReadBars' lines as a sample, for DecodeTime, AllowedTimes and TimesBetween."""
    first = next(iter(bars.values()))
    return {"n": 0, "before": first["before"], "after": first["after"], "span": -1, "whole": 0, "ok": 1,
            "passes": -1, "since": -1, "shows": first["shows"], "from": first["from"],
            "bars": {barId: (bar["min"], bar["max"], bar["page"], bar["pos"]) for barId, bar in bars.items()}}


def LitIn(times):
    """The bars that any of the time texts lights."""
    return {BarIds[Bars["Segments"] * digit + segment] for text in times for digit in range(Bars["Digits"])
            for segment in range(Bars["Segments"]) if GlyphTable[text[digit]][segment]}


def CursorAt():
    """The cursor's screen position, as the Wine desktop has it."""
    cursor = RunProbe(["cursor"])[1][0]
    return cursor["x"], cursor["y"]


def WaitFor(condition, what, seconds=HungSeconds, seen=None):
    """Polls condition() until it is true; fails, saying what, and what seen() tells of what was
    seen instead, after a deadline that only a hung clock reaches."""
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("%s did not happen within %d s%s" % (what, seconds,
                                                                   "; seen: " + seen() if seen else ""))
        time.sleep(0.02)


def DescribeSample(sample):
    bars = " ".join("%d:%d/%d" % (barId, value[2], value[3]) for barId, value in sample["bars"].items())
    return "sample %d read %s.%03d..%s.%03d (span %d us, %s) shows %s: %s" % (
        sample["n"], TimeText(sample["before"]), sample["before"] % 1000, TimeText(sample["after"]),
        sample["after"] % 1000, sample["span"], "whole" if sample["whole"] else "may be torn", sample["shows"], bars)


# Real input on the test display. A watch after an action waits for passes, and for places of
# every thumb lit throughout; the button is held on a bar past a change of the second.
WatchedPasses = 5
WatchedPositions = 3
HoldSeconds = 2.0
# Digits whose segments change least often first: hour tens, minute tens, hour units, minute
# units, then the seconds' tens. The seconds' units are left out: a bar of theirs changes with
# the time before an action on it can be judged.
StableDigits = [1, 3, 2, 4, 5]


def Xdotool(*arguments):
    subprocess.run(["xdotool"] + [str(argument) for argument in arguments], check=True, timeout=HungSeconds,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)


def IsVertical(bar):
    return bool(bar["style"] & VerticalStyle)


def Middle(low, high):
    return (low + high) // 2


def Length(bar):
    return (bar["bottom"] - bar["top"]) if IsVertical(bar) else (bar["right"] - bar["left"])


def Along(bar, offset):
    """The screen point on the bar's centre line at offset pixels from its start, the top or
    left end (negative: from its other end)."""
    if IsVertical(bar):
        return Middle(bar["left"], bar["right"]), (bar["top"] if offset >= 0 else bar["bottom"]) + offset
    return (bar["left"] if offset >= 0 else bar["right"]) + offset, Middle(bar["top"], bar["bottom"])


def PointOn(bar, part):
    """A screen point on a bar: "arrow", the middle of the near arrow (top or left); "far arrow",
    the middle of the other; "track", the track's last unit next to the far arrow, which neither
    a lit nor a dark thumb covers (a lit thumb's largest position is 6, and the clock never puts
    one beyond 5); "middle", the middle of the bar."""
    offsets = {"arrow": bar["arrow"] // 2, "far arrow": -(bar["arrow"] // 2), "track": -(bar["arrow"] + 3),
               "middle": Length(bar) // 2}
    return Along(bar, offsets[part])


def ThumbLength(bar):
    return max((Length(bar) - 2 * bar["arrow"]) * bar["page"] // 11, 6)


def ThumbOffset(bar, position):
    """Where the platform draws the middle of the thumb, from the bar's start: it is track x
    page / 11 long and starts (track - length) x position / largest position after the first
    arrow."""
    track = Length(bar) - 2 * bar["arrow"]
    largest = bar["max"] - bar["min"] - bar["page"] + 1
    return bar["arrow"] + (track - ThumbLength(bar)) * position // largest + ThumbLength(bar) // 2


def ThumbCovers(bar, position, offset):
    """1 when the thumb at that position covers the point offset pixels from the bar's start,
    with a few pixels to spare on both sides."""
    return abs(offset - ThumbOffset(bar, position)) <= ThumbLength(bar) // 2 - 3


def PickBar(bars, page, vertical=None, times=None):
    """The first bar of the stable digits with that page, upright or lying (None: either),
    that every one of the times (time texts; None: no more than the bars read) gives that page
    too; None when there is none."""
    for digit in StableDigits:
        for segment in range(1, Bars["Segments"] + 1):
            bar = bars[BarIds[Bars["Segments"] * (digit - 1) + segment - 1]]
            if bar["page"] == page and vertical in (None, IsVertical(bar)) and all(
                    PagesOfTime(text)[bar["id"]] == page for text in times or ()):
                return bar
    return None


# How long an action on a bar and the watch that judges it take, at most, on a slow and busy
# machine (about 1 s on a quiet one, under 3 s on the slow one): a bar chosen for an action
# keeps its page for at least that long.
ActionSeconds = 5


def WaitForBar(clock, page, vertical, context):
    """Reads the bars until the stable digits have a bar of the kind (see PickBar) that keeps
    its page in every time a correct clock may show from that read until ActionSeconds after
    it: the time to come, not only the time now. A read may still show the second before it
    began, and a bar that the time has just darkened was lit in it; some times have none of a
    kind (23:25 has no dark horizontal bar but the seconds' tens), and the seconds' tens bring
    one within twenty seconds. Returns the bars read and the bar."""
    read = []

    def Found():
        read[:] = [ReadBars(clock)]
        sample = BarsAsSample(read[0])
        times = TimesFromTo(ShownFrom(sample), sample["after"] + ActionSeconds * 1000)
        read[1:] = [PickBar(read[0], page, vertical, times)]
        return read[1] is not None

    WaitFor(Found, "a bar for " + context)
    return read[0], read[1]


def PointInCaption(window):
    return Middle(window["left"], window["right"]), Middle(window["top"], window["clienttop"])


def PointerOverCaption(clock):
    """Moves the pointer over the clock's caption, where it presses nothing: without a window
    manager the keyboard goes to the X window under the pointer. Returns the window line."""
    window = FindWindow(clock)
    Xdotool("mousemove", *PointInCaption(window))
    return window


def TypeKeys(clock, keys):
    """Types the keys (xdotool's names) on the keyboard, the pointer over the caption."""
    PointerOverCaption(clock)
    for key in keys:
        Xdotool("key", key)


def WaitForCapture(clock, window, seconds=HungSeconds):
    """Waits until the clock's thread has given the mouse capture to window (0: to none); the
    capture last seen."""
    deadline = time.monotonic() + seconds
    capture = FindWindow(clock)["capture"]
    while capture != window and time.monotonic() < deadline:
        time.sleep(0.02)
        capture = FindWindow(clock)["capture"]
    return capture


def Press(clock, bar, point):
    """Moves the pointer there and holds the left button, until the bar has the mouse capture
    (the clock takes the press from its queue in one of its next passes)."""
    Xdotool("mousemove", point[0], point[1], "mousedown", 1)
    capture = WaitForCapture(clock, bar["hwnd"])
    if capture != bar["hwnd"]:
        Xdotool("mouseup", 1)
        raise AssertionError("a press at %s went to window 0x%x, not bar %d (0x%x)" % (point, capture, bar["id"],
                                                                                     bar["hwnd"]))


def Release(clock, context):
    """Lets the left button go, and waits until no window of the clock holds the capture."""
    Xdotool("mouseup", 1)
    capture = WaitForCapture(clock, 0)
    if capture != 0:
        raise AssertionError("window 0x%x kept the mouse capture after %s" % (capture, context))


def Click(clock, bar, point, context):
    """Presses on the bar there until it has the capture, and lets go (see Press, Release)."""
    Press(clock, bar, point)
    Release(clock, context)


def LocalMilliseconds():
    """The local time of day in milliseconds, as the observer under Wine reads it."""
    now = time.time()
    local = time.localtime(now)
    return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + int(now * 1000) % 1000


def Look(sample):
    """What a sample's bars show, comparable between samples."""
    return tuple(sorted(sample["bars"].items()))


def HoldButton(clock, bar, point, afterwards=None, seconds=HoldSeconds):
    """Holds the left button on a bar for the given seconds, counted from when the bar has the
    capture, while a watch in the background samples the bars before the press, while it is
    held and after the release, until afterwards(samples after the release) holds (at least
    one such sample by default). Returns (before, held, after): held is the run of samples
    that show one look and holds every sample read wholly between the capture and the release;
    after begins with the first sample that changed."""
    watch = StartWatch(clock)
    try:
        WaitForWatched(watch, 10, "samples before the press")
        Press(clock, bar, point)
        try:
            pressed = LocalMilliseconds()
            time.sleep(seconds)
            releasing = LocalMilliseconds()
        finally:
            Release(clock, "the hold")
        releasedAt = len(WatchedSoFar(watch))
        WaitFor(lambda: (afterwards or bool)(WatchedSoFar(watch)[releasedAt:]), "enough samples after the release",
                seen=lambda: "%d samples after the release" % len(WatchedSoFar(watch)[releasedAt:]))
    finally:
        samples = EndWatch(watch)
    inside = [index for index, sample in enumerate(samples) if sample["before"] >= pressed and
              sample["after"] <= releasing]
    if not inside:
        raise AssertionError("no sample while the button was held")
    if {Look(samples[index]) for index in inside} != {Look(samples[inside[0]])}:
        raise AssertionError("the bars changed while the button was held:\n" +
                             "\n".join(DescribeSample(samples[index]) for index in inside))
    first, last = inside[0], inside[-1]
    while first > 0 and Look(samples[first - 1]) == Look(samples[inside[0]]):
        first -= 1
    while last + 1 < len(samples) and Look(samples[last + 1]) == Look(samples[inside[0]]):
        last += 1
    return samples[:first], samples[first:last + 1], samples[last + 1:]


def WaitUntilPostedHandled(clock):
    """Waits until the clock has handled every message posted to it so far, even while a loop
    of the platform runs in it (a button held on a bar): ClockProbe's fence."""
    line = Probe(clock, "fence", check=False)[-1]
    if line.get("ok") != 1:
        raise AssertionError("the clock did not handle a posted message within %d s" % HungSeconds)


def WaitUntilInputHandled(clock):
    """Holds the left button on the near arrow of the first bar until the bar has the capture,
    then lets go and waits until no window of the clock holds it. The clock takes its messages
    in order, posted ones before input, so by then it has handled all that was posted to it
    and all input that reached its window before."""
    bar = ReadBars(clock)[BarIds[0]]
    Click(clock, bar, PointOn(bar, "arrow"), "the click that shows input handled")


def WatchAfterInput(clock):
    """A watch after an action, of passes enough to judge the bars (WatchedPasses, and
    WatchedPositions places of every thumb lit throughout), with a sample shown whole by its
    timing among them."""
    return WatchUntil(clock, passes=WatchedPasses, positions=WatchedPositions, whole=1)


class ClockTestCase(unittest.TestCase):
    """The test classes' base: every clock a test started and left running is stopped after it."""

    def tearDown(self):
        StopStartedClocks()
