"""The plumbing of the end-to-end tests: starts the built clock under Wine and watches it from
a second process, as a user's machine would, through ClockProbe.exe (tests/tools): one
`ClockProbe serve` per started clock (StartClock, StopClock, Probe) and one for the questions
without a clock (RunProbe); its lines parsed (ParseLine, ParseSample); watches that wait for
goals (WatchUntil, WatchToward, Watch), in the background (StartWatch, EndWatch); the bars'
rules (BarProblems) and the rules for the time shown (AssertShowsOneOf, AssertSecondsInOrder,
AllowedTimes, TimesBetween, LitIn); ClockTestCase, the test classes' base, which stops the
clocks a test left running. Real input is RealInput.py.

Environment: QUORVALE_EXE and QUORVALE_PROBE, the paths of the clock and of the probe;
DISPLAY, WINEPREFIX, a running wineserver and the Wine settings of scripts/wine-env.sh come
from scripts/headless.sh, in whose environment ctest runs the tests.

A sample is one reading of the 42 bars (docs/RELIABILITY.md, "The judge", names the terms). The
clock answers reads only in its looks at its queue, between passes. The probe reads every bar in
three rounds, each sent after every read of the round before was answered; a sample with a
witness (a lit bar at an end of its sweep, the same in all three rounds) shows the bars of one
look (its whole is 1, its evidence "whole") and is judged strictly (AssertShowsOneOf, and the
observer's sweep, AssertNoSweepFault). Any other may be torn: its evidence says what is missing. The time shown
and the moment from which it may show it are the observer's (its shows= and from=).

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

from ReadExpected import (ReadBarConstants, ReadGlyphTable, ReadStartLevels, ReadSweep,   # noqa: E402
                          ReadWindowPlace)

GlyphTable = ReadGlyphTable()
Sweep = ReadSweep()
Bars = ReadBarConstants()
WindowPlace = ReadWindowPlace()

BarIds = [Bars["BarIdBase"] + Bars["BarIdStep"] * digit + segment for digit in range(1, Bars["Digits"] + 1)
          for segment in range(1, Bars["Segments"] + 1)]
# The start level of each bar (tests/support/ExpectedStartLevels.h), by its id.
StartLevels = dict(zip(BarIds, ReadStartLevels()))
LitPage = Bars["LitPage"]
DarkPage = Bars["DarkPage"]
Minimum = Bars["Minimum"]
Maximum = Bars["Maximum"]
TopLevel = Bars["TopLevel"]
UnlitPosition = Bars["UnlitPosition"]

# The deadline of every wait: a clock that runs is far faster, however busy the machine.
HungSeconds = 60

Exe = os.environ.get("QUORVALE_EXE", "")
ProbeExe = os.environ.get("QUORVALE_PROBE", "")
StartedClocks = []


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
                               stderr=subprocess.DEVNULL, bufsize=0)
    return types.SimpleNamespace(process=process, pending=b"")


def EndProbe(probe):
    """Ends a probe: the end of its input ends it. Fails when it does not end in time (it is
    then killed) or ends with another status than 0."""
    code = probe.process.poll()
    if code is None:
        try:
            probe.process.stdin.close()
            code = probe.process.wait(timeout=HungSeconds)
        except (OSError, subprocess.TimeoutExpired):
            probe.process.kill()
            probe.process.wait()
            code = "killed: it did not end within %d s of the end of its input" % HungSeconds
    probe.process.stdout.close()
    if code != 0:
        raise AssertionError("ClockProbe serve ended with %s" % code)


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


def EndSharedProbeAtExit():
    """A program that ends without the test classes' end still ends the shared probe; what it
    ended with is said, since an exit status can no longer fail a test there."""
    try:
        EndSharedProbe()
    except AssertionError as failure:
        sys.stderr.write("%s\n" % failure)


atexit.register(EndSharedProbeAtExit)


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
    clockEnvironment = dict(os.environ)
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
            "whole": line["whole"], "evidence": line.get("evidence", "none"), "evidenceBar": line.get("bar", 0),
            "reads": line.get("reads", 0), "ok": line["ok"], "passes": line.get("passes", -1),
            "since": line.get("since", -1), "shows": line["shows"], "from": line["from"],
            "bars": dict(zip(BarIds, values))}


GoalWords = {"passes": "passes", "singles": "singles", "positions": "positions", "newSeconds": "seconds",
             "showsTime": "shows", "whole": "whole"}


def GoalArguments(goals):
    return ["%s=%d" % (GoalWords[name], int(value)) for name, value in sorted(goals.items()) if value]


def AssertNoSweepFault(samples, watched):
    """Fails when the watch saw a sweep fault: two whole samples, the same second or one apart,
    whose thumbs no one count of passes explains (the observer's rule of the sweep over whole
    readings). The watch ends at the first such fault."""
    if watched.get("sweepfaults", 0) > 0:
        byNumber = {sample["n"]: sample for sample in samples}
        raise AssertionError("the thumbs did not sweep one step a pass together: no count of passes carries every "
                             "thumb lit in both from sample %d to sample %d, both whole (the rule of the sweep over "
                             "whole readings):\n%s\n%s" % (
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
    shown, showsTime=1 the last sample shows the local time, whole=N whole samples, which are
    judged strictly; fails when a deadline that only a hung clock reaches passes first."""
    return Watch(clock, period, HungSeconds, **goals)


def StartWatch(clock, period=0):
    """A watch in the background, while the test acts on the clock; EndWatch stops it. Its
    lines go to a file: a pipe read only at the end would fill and stall it."""
    output = tempfile.TemporaryFile(mode="w+")
    process = subprocess.Popen(["wine", ProbeExe, "--window", str(clock.window), "watch", str(period),
                                str(HungSeconds * 1000), "stdin"], stdin=subprocess.PIPE, stdout=output,
                               stderr=subprocess.DEVNULL, text=True)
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


def AssertShowsOneOf(sample, times, context, heldUp=False):
    """The one rule for the time a sample shows, given the times (consecutive seconds) that a
    correct clock may show in it: a whole sample (all 42 reads answered in one look) shows
    exactly one of them on all 42 bars. Only a sample without that evidence may instead mix the
    pages of two seconds in a row among them (TornAcross): read across the first pass of the
    later one, since a pass sets all 42 pages at once and the time shown goes on a second at a
    time. heldUp: the clock may have been held up just before (a button held, its process
    stopped); its first pass after still shows the time taken before, the next one a time sampled
    after, seconds on, so such a sample may mix any of the times (TornBetween). Returns the time it
    shows, or None for such a torn one; fails otherwise, naming the rule, the times it allowed and
    the sample in full."""
    text = DecodeTime(sample)
    if text in times:
        return text
    if not sample["whole"] and (TornBetween(sample, times) if heldUp else TornAcross(sample, times)):
        return None
    raise AssertionError("%s: shows %s where the time is one of %s (%s): %s" % (
        context, sample["shows"], times, "a whole sample shows one of them" if sample["whole"] else
        "a sample without the evidence of one look shows one of them or mixes %s" % (
            "them" if heldUp else "two in a row"), DescribeSample(sample)))


def Between(earlier, first, last, later):
    """1 when the seconds first and last (a second apart) lie after the one shown before (earlier:
    a list of at most one time, empty for none) or are it, and before the one shown after (later,
    the same) or are it, all within half a day."""
    start = SecondOfDay(earlier[0]) if earlier else SecondOfDay(first)

    def Order(text):
        return (SecondOfDay(text) - start) % 86400
    return Order(first) < Order(last) < 43200 and (not later or Order(last) <= Order(later[0]) < 43200)


def AssertTornAtChanges(read, context):
    """read: (sample, the time text AssertShowsOneOf gave it, None for a torn one) of a watch's
    samples in order. A torn sample mixes the pages of two seconds in a row only where the clock
    went from the one to the other: some of its reads were answered before the first pass of the
    later second and some after it. Every read of the sample before it was answered before that
    pass, and every read of the one after it after that pass; so a torn sample lies between a
    sample that shows the earlier second (or one before it) and one that shows the later (or one
    after it), and no other sample is read across the same pass: one torn sample at a change at
    most. That is all the evidence allows: a correct clock read on a busy machine may show a torn
    sample at every change; a clock that shows a torn picture at a change for longer than one
    reading shows two torn samples at that change, and a whole sample of such a picture fails the
    one rule for the time shown. The watch's first or last sample has no neighbour on one side:
    there any second. Fails on a torn sample away from a change, or two torn samples in a row."""
    shown = [text for _, text in read]
    for index, (sample, text) in enumerate(read):
        if text is not None:
            continue
        earlier = [other for other in shown[:index] if other is not None]
        later = [other for other in shown[index + 1:] if other is not None]
        around = "%s, a torn sample:\n%s" % (context, "\n".join(DescribeSample(other)
                                                                for other, _ in read[max(index - 1, 0):index + 2]))
        times = AllowedTimes(sample)
        pairs = [pair for pair in zip(times, times[1:]) if TornBetween(sample, pair)]
        if not any(Between(earlier[-1:], pair[0], pair[1], later[:1]) for pair in pairs):
            raise AssertionError("%s mixes %s, not a change between the seconds shown around it" % (
                around, " or ".join("%s and %s" % pair for pair in pairs)))
        # Two in a row would be two at one change, or two changes of the time within two samples.
        if index > 0 and shown[index - 1] is None:
            raise AssertionError("two torn samples in a row, at one change or at two within two samples, %s" % around)


def AssertSecondsInOrder(shown, context):
    """shown: (sample, time text) of the samples that show one time, in the order read. Every
    second shows up, in order, none skipped, except where a correct clock may have taken no
    time sample in the seconds between: a pass waits more than a second on a busy machine, and
    the observer may look away. A skip from one time to one k seconds on is allowed only when,
    from the earliest moment whose second the last sample of the earlier time may show (its
    from) to the end of the first sample of the later one, more than k - 1 seconds passed. A
    clock held up that long passes; a clock that skips a second, read pass by pass, fails, and
    so does one that steps back.
    Returns the number of changes seen."""
    changes = 0
    for (earlier, text), (later, nextText) in zip(shown, shown[1:]):
        if text == nextText:
            continue
        changes += 1
        step = (SecondOfDay(nextText) - SecondOfDay(text)) % 86400
        window = (later["after"] - ShownFrom(earlier)) % 86400000
        # Half a day or more on is a step back.
        if not (step == 1 or (step < 43200 and window > (step - 1) * 1000)):
            raise AssertionError("%s: the seconds in order: from %s to %s, a skip of %d s, allowed only where more "
                                 "than %d s passed from the earlier one's from= to the later one's end, and %d ms "
                                 "did, between\n%s\n%s" % (context, text, nextText, step, step - 1, window,
                                                           DescribeSample(earlier), DescribeSample(later)))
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
    return {"n": 0, "before": first["before"], "after": first["after"], "span": -1, "whole": 0, "evidence": "none",
            "evidenceBar": 0, "reads": 1, "ok": 1,
            "passes": -1, "since": -1, "shows": first["shows"], "from": first["from"],
            "bars": {barId: (bar["min"], bar["max"], bar["page"], bar["pos"]) for barId, bar in bars.items()}}


def BarProblems(sample):
    """What in one sample breaks the clock's rules for its bars: every bar answered, with the range
    of a segment, the lit or the dark page, and a position in the sweep (0 to the top level)."""
    problems = [] if sample["ok"] == 1 else ["not every bar answered"]
    for barId, (minimum, maximum, page, position) in sample["bars"].items():
        if (minimum, maximum) != (Minimum, Maximum):
            problems.append("bar %d has the range %d..%d, not that of a segment" % (barId, minimum, maximum))
        if page not in (LitPage, DarkPage):
            problems.append("bar %d has the page %d, neither the lit nor the dark one" % (barId, page))
        if not 0 <= position <= TopLevel:
            problems.append("bar %d stands at %d, outside the sweep" % (barId, position))
    return problems


def LitIn(times):
    """The bars that any of the time texts lights."""
    return {BarIds[Bars["Segments"] * digit + segment] for text in times for digit in range(Bars["Digits"])
            for segment in range(Bars["Segments"]) if GlyphTable[text[digit]][segment]}


def SweptFromStart(sample, bars):
    """The counts of passes (1 to the sweep's cycle, the cycle standing for any multiple of it)
    that put every one of the bars where the sample shows it, for bars that started their sweep
    in one pass, each from its start level (tests/support/ExpectedStartLevels.h) and on its way
    up, and were lit in every pass since: after n such passes a thumb stands at the place of the
    sweep (tests/support/ExpectedSweep.h) n on from its start level. Empty when no one count
    fits them all; every count when bars is empty. Only a whole sample (read in one look) shows
    all its bars after the same pass."""
    places = {barId: sample["bars"][barId][3] for barId in bars}
    return [passes for passes in range(1, len(Sweep) + 1)
            if all(places[barId] == Sweep[(StartLevels[barId] + passes) % len(Sweep)] for barId in bars)]


def DescribeStarts(sample, bars):
    """Where each of the bars stands in the sample and from which start level, for a message."""
    return ", ".join("bar %d at %d, from %d" % (barId, sample["bars"][barId][3], StartLevels[barId])
                     for barId in sorted(bars))


def WaitFor(condition, what, seconds=HungSeconds, seen=None):
    """Polls condition() until it is true; fails, saying what, and what seen() tells of what was
    seen instead, after a deadline that only a hung clock reaches."""
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("%s did not happen within %d s%s" % (what, seconds,
                                                                   "; seen: " + seen() if seen else ""))
        time.sleep(0.02)


def DescribeEvidence(sample):
    """What a sample's evidence says (the probe's evidence= and bar=): whole, on the witness it
    names, or what it lacks."""
    if sample["whole"]:
        return "whole: bar %d, lit at an end of its sweep, the same in all three rounds, %d reads" % (
            sample["evidenceBar"], sample["reads"])
    words = {"incomplete": "bar %d did not answer" % sample["evidenceBar"],
             "notreadagain": "bar %d was not read in all three rounds" % sample["evidenceBar"] if sample["evidenceBar"]
             else "a round was sent before the round before was answered",
             "nowitness": "no lit bar at an end of its sweep read the same in all three rounds"}
    return "not whole: " + words.get(sample["evidence"], "no evidence")


def DescribeSample(sample):
    bars = " ".join("%d:%d/%d" % (barId, value[2], value[3]) for barId, value in sample["bars"].items())
    return "sample %d read %s.%03d..%s.%03d (span %d us, %s; from %s.%03d, passes %d since sample %d) shows %s: %s" % (
        sample["n"], TimeText(sample["before"]), sample["before"] % 1000, TimeText(sample["after"]),
        sample["after"] % 1000, sample["span"], DescribeEvidence(sample), TimeText(sample["from"]),
        sample["from"] % 1000, sample["passes"], sample["since"], sample["shows"], bars)


def WaitUntilPostedHandled(clock):
    """Waits until the clock has handled every message posted to it so far, even while a loop
    of the platform runs in it (a button held on a bar): ClockProbe's fence."""
    line = Probe(clock, "fence", check=False)[-1]
    if line.get("ok") != 1:
        raise AssertionError("the clock did not handle a posted message within %d s" % HungSeconds)


class ClockTestCase(unittest.TestCase):
    """The test classes' base: every clock a test started and left running is stopped after it,
    and the shared probe after the class, so that how each probe ended is judged."""

    def tearDown(self):
        StopStartedClocks()

    @classmethod
    def tearDownClass(cls):
        EndSharedProbe()
