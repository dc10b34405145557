#!/usr/bin/python3
"""The Python side's rules of the judge, run natively on samples made up here and on recorded
ones, with no Wine, clock or probe: the time a sample shows (ClockHarness.AssertShowsOneOf,
TornAcross, TornBetween), torn samples only at changes (AssertTornAtChanges), the seconds in order
(AssertSecondsInOrder), the times a correct clock
may show (AllowedTimes, TimesBetween, TimesFromTo, ShownFrom, LitIn), the bars' rules
(BarProblems), the new segments of a carry lit together (LocalTimeTests.AssertLitTogether), and
after a held button the samples two passes on, the time caught up and the watch's goal
(InputTests.TwoPassesOn, CaughtUp, SweptAfterRelease). Each rule passes the samples of a correct
clock and fails a fault's, naming the rule; the verdicts are written in the tables here. One
case, marked as an expected failure, holds a fault of the watch's goal after a release.

A sample is a dict as ClockHarness.ParseSample makes it (made by Sample below from a time text
and the bars' places); the pages of a time's bars come from tests/support/ExpectedGlyphs.h. The
recorded samples are a correct clock's: tests/observer/traces/CorrectClock.txt, read by the
observer with its evidence of one look, and traces/HeavyLoad.txt, the samples that failed the
outside tests under heavy load when the observer called a reading whole by its timing alone.
"""

import sys

sys.dont_write_bytecode = True

import os   # noqa: E402
import re   # noqa: E402
import subprocess   # noqa: E402
import unittest   # noqa: E402

Here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, Here)
sys.path.insert(0, os.path.join(Here, "..", "support"))

# The rules' modules must load without starting any program (Wine above all): while they load,
# every way of starting one is refused, and what was tried is kept for testImportsStartNothing.
Started = []


def Refused(name):
    def Refuse(*arguments, **keywords):
        Started.append("%s%r" % (name, arguments[:1]))
        raise OSError("%s called while the rules' modules loaded" % name)
    return Refuse


Kept = {(subprocess, "Popen"): subprocess.Popen, (os, "system"): os.system, (os, "execv"): os.execv,
        (os, "execvp"): os.execvp, (os, "fork"): os.fork, (os, "posix_spawn"): os.posix_spawn}
for (owner, name) in Kept:
    setattr(owner, name, Refused(name))
try:
    # LocalTimeTests sets this process's TZ to UTC as it loads (its observer's zone); nothing here
    # reads the local time.
    import ClockHarness as Harness   # noqa: E402
    import InputTests   # noqa: E402
    import LocalTimeTests   # noqa: E402
    import RealInput   # noqa: E402
finally:
    for (owner, name), kept in Kept.items():
        setattr(owner, name, kept)

from ReadExpected import ReadBarConstants, ReadBarIds, ReadGlyphTable, ReadStartLevels, ReadSweep   # noqa: E402

Bars = ReadBarConstants()
BarIds = ReadBarIds()
Glyphs = ReadGlyphTable()
Lit = Bars["LitPage"]
Dark = Bars["DarkPage"]
Segments = Bars["Segments"]
Day = 86400000
# The places of a lit thumb over one cycle of passes, to make up the samples of passes.
SweepPlaces = ReadSweep()


def Ms(text):
    """The moment HHMMSS.mmm as milliseconds of the day."""
    clock, _, milliseconds = text.partition(".")
    return ((int(clock[:2]) * 60 + int(clock[2:4])) * 60 + int(clock[4:6])) * 1000 + int(milliseconds or 0)


def PagesOf(text):
    """The page of every bar for a time text."""
    pages = {}
    for digit, character in enumerate(text):
        for segment in range(Segments):
            pages[BarIds[digit * Segments + segment]] = Lit if Glyphs[character][segment] else Dark
    return pages


def Mixed(first, second, cut):
    """The pages of a read that a pass cut in two: the bars before BarIds[cut] show the time
    first, the others the time second."""
    earlier, later = PagesOf(first), PagesOf(second)
    return {barId: (earlier if index < cut else later)[barId] for index, barId in enumerate(BarIds)}


def Spelled(pages):
    """The six digits the pages spell, '?' for a digit whose pages spell none (as the observer
    prints shows=)."""
    byGlyph = {glyph: digit for digit, glyph in Glyphs.items()}
    return "".join(byGlyph.get(tuple(int(pages[BarIds[digit * Segments + segment]] == Lit)
                                     for segment in range(Segments)), "?") for digit in range(Bars["Digits"]))


def Sample(text=None, at="120000.500", after=None, shownFrom=None, whole=1, pages=None, places=None, n=0):
    """A sample as ParseSample makes it: the bars show the pages of the time text (or pages),
    each thumb at 2 when lit and 1 when dark unless places {barId: place} say otherwise; read
    from at (HHMMSS.mmm or ms) to after (10 ms later by default), the time shown from shownFrom
    on (40 ms before the read by default, two passes)."""
    before = Ms(at) if isinstance(at, str) else at
    end = before + 10 if after is None else (Ms(after) if isinstance(after, str) else after)
    start = before - 40 if shownFrom is None else (Ms(shownFrom) if isinstance(shownFrom, str) else shownFrom)
    pages = pages or PagesOf(text)
    positions = {barId: 2 if page == Lit else 1 for barId, page in pages.items()}
    positions.update(places or {})
    return {"n": n, "before": before % Day, "after": end % Day, "span": 9000, "whole": whole,
            "evidence": "whole" if whole else "moved", "evidenceBar": 0 if whole else BarIds[0],
            "reads": 84 if whole else 126, "ok": 1, "passes": 1, "since": n - 1, "shows": Spelled(pages),
            "from": start % Day, "bars": {barId: (Bars["Minimum"], Bars["Maximum"], pages[barId], positions[barId])
                                          for barId in BarIds}}


def Failure(test, rule, *arguments):
    """The message of the AssertionError that the rule raises on the arguments; fails the test,
    naming the rule, if it passes them."""
    try:
        result = rule(*arguments)
    except AssertionError as error:
        return str(error)
    if isinstance(result, list) and result and isinstance(result[0], dict):
        result = "samples %s" % ", ".join(str(sample["n"]) for sample in result)
    test.fail("%s passed (returned %r) where it must fail" % (rule.__name__, result))


# ---------------------------------------------------------------------------------------------
# The time a sample shows: AssertShowsOneOf, TornAcross, TornBetween.

Whole = "a whole sample shows one of them"
NotWhole = "a sample without the evidence of one look shows one of them or mixes two in a row"
NotWholeHeldUp = "a sample without the evidence of one look shows one of them or mixes them"
Torn = "torn"
InARow = ["120000", "120001", "120002"]

# Each case: what the sample is, the sample, the times a correct clock may show in it, and the
# verdict: the time it shows, Torn (accepted as a read across the first pass of the later of two
# seconds in a row: None), or the words of the rule that fails it.
ShowsCases = [
    ("whole, the first time", Sample("120000"), InARow[:2], "120000"),
    ("whole, the second time", Sample("120001"), InARow[:2], "120001"),
    ("not whole, one time", Sample("120001", whole=0), InARow[:2], "120001"),
    # The seconds' units cut after their third segment: 0's upper left, lower left and top with
    # 1's middle, bottom and both right ones, which spell no digit.
    ("not whole, mixing two seconds in a row", Sample(pages=Mixed("120000", "120001", 38), whole=0), InARow[:2], Torn),
    ("whole, mixing two seconds in a row", Sample(pages=Mixed("120000", "120001", 38)), InARow[:2], Whole),
    ("not whole, mixing two seconds in a row of three", Sample(pages=Mixed("120001", "120002", 38), whole=0), InARow,
     Torn),
    # 0's first three segments with 2's last four: the upper left lit (not in 1 or 2) and the
    # middle lit (not in 0 or 1): no two seconds in a row give those pages.
    ("not whole, mixing two seconds not in a row", Sample(pages=Mixed("120000", "120002", 38), whole=0), InARow,
     NotWhole),
    ("not whole, mixing with one time allowed", Sample(pages=Mixed("120000", "120001", 38), whole=0), InARow[:1],
     NotWhole),
    ("not whole, a third time", Sample("120005", whole=0), InARow[:2], NotWhole),
    ("whole, a third time", Sample("120005"), InARow[:2], Whole),
    ("whole, the time before the allowed ones", Sample("115959"), InARow[:2], Whole),
    # The old hour with the new minutes and seconds: the carry's read cut after the hour.
    ("not whole, the carry of the hour cut after the hour", Sample(pages=Mixed("125959", "130000", 14), whole=0),
     ["125959", "130000"], Torn),
    ("whole, the carry of the hour cut after the hour", Sample(pages=Mixed("125959", "130000", 14)),
     ["125959", "130000"], Whole),
    ("not whole, the carry cut, the new hour not allowed", Sample(pages=Mixed("125959", "130000", 14), whole=0),
     ["125958", "125959"], NotWhole),
    ("not whole, midnight cut after the hour", Sample(pages=Mixed("235959", "000000", 14), whole=0,
                                                      at="000000.005", shownFrom="235959.965"),
     ["235959", "000000"], Torn),
    ("whole, midnight cut after the hour", Sample(pages=Mixed("235959", "000000", 14), at="000000.005",
                                                  shownFrom="235959.965"), ["235959", "000000"], Whole),
    ("whole, midnight's first second", Sample("000000", at="000000.005", shownFrom="235959.965"),
     ["235959", "000000"], "000000"),
]

# Each case: the sample's pages, the times, and whether TornBetween and TornAcross hold.
TornCases = [
    (PagesOf("120000"), ["120000", "120001"], True, True),
    (Mixed("120000", "120001", 38), ["120000", "120001"], True, True),
    (Mixed("120000", "120001", 38), ["120001", "120000"], True, True),
    # TornBetween takes each bar from any of the times; TornAcross only from two in a row.
    (Mixed("120000", "120002", 38), ["120000", "120001", "120002"], True, False),
    (Mixed("120000", "120002", 38), ["120000", "120002"], True, True),
    (Mixed("120001", "120002", 38), ["120000", "120001", "120002"], True, True),
    (Mixed("120000", "120002", 38), ["120000", "120001"], False, False),
    (PagesOf("120005"), ["120000", "120001"], False, False),
    (Mixed("125959", "130000", 14), ["125959", "130000"], True, True),
    (Mixed("125959", "130000", 14), ["130000"], False, False),
]


# After a hold-up (heldUp): the clock's first pass shows the time held, the next a time seconds
# on. Each case: what the sample is, the sample, the times, and the verdicts with heldUp and
# without it (the time shown, Torn, or the words of the rule that fails it).
HeldUpTimes = ["120000", "120001", "120002", "120003", "120004"]
HeldUpCases = [
    ("not whole, mixing the time held with one four seconds on",
     Sample(pages=Mixed("120000", "120004", 38), whole=0, at="120004.200"), HeldUpTimes, Torn, NotWhole),
    ("whole, mixing the time held with one four seconds on",
     Sample(pages=Mixed("120000", "120004", 38), at="120004.200"), HeldUpTimes, Whole, Whole),
    ("not whole, mixing in a time not allowed", Sample(pages=Mixed("120000", "125900", 21), whole=0,
                                                       at="120004.200"), HeldUpTimes, NotWhole, NotWhole),
    ("not whole, one time", Sample("120003", whole=0, at="120004.200"), HeldUpTimes, "120003", "120003"),
]

# A sample of a correct clock read after the button was held on the arrow of bar 1011, on a
# machine of four suites at once beside a slow machine: read over 248 ms, across the clock's
# first passes after the release, it mixes times of them that are not two seconds in a row.
# testHolds failed on it before the samples there were judged as after a hold-up.
HeldUpRecorded = ("034752", "034756", Ms("034756.002"), Ms("034756.251"), """1011:5/3 1012:5/3 1013:5/4 1014:1/1 1015:5/3 1016:5/4 1017:5/5 1021:1/1 1022:1/1 1023:5/3 1024:5/4 1025:5/3 1026:5/4 1027:5/4 1031:5/3 1032:1/1 1033:1/1 1034:5/3 1035:1/1 1036:5/3 1037:5/5 1041:1/1 1042:1/1 1043:5/5 1044:1/1 1045:1/1 1046:5/4 1047:5/5 1051:5/5 1052:1/1 1053:5/3 1054:5/5 1055:5/5 1056:1/4 1057:5/4 1061:1/2 1062:1/1 1063:5/4 1064:5/2 1065:5/4 1066:1/3 1067:5/1""")


class ShowsOneOf(unittest.TestCase):
    def testTheTimeShown(self):
        for what, sample, times, verdict in ShowsCases:
            with self.subTest(what):
                context = "case " + what
                if verdict in (Whole, NotWhole):
                    message = Failure(self, Harness.AssertShowsOneOf, sample, times, context)
                    for words in (context, verdict, "shows %s where the time is one of %s" % (sample["shows"], times),
                                  "sample %d read" % sample["n"]):
                        self.assertIn(words, message)
                else:
                    self.assertEqual(Harness.AssertShowsOneOf(sample, times, context),
                                     None if verdict == Torn else verdict)

    def testAfterAHoldUp(self):
        for what, sample, times, held, otherwise in HeldUpCases:
            for heldUp, verdict in ((True, held), (False, otherwise)):
                with self.subTest(what, heldUp=heldUp):
                    context = "case " + what
                    if verdict in (Whole, NotWhole):
                        message = Failure(self, Harness.AssertShowsOneOf, sample, times, context, heldUp)
                        self.assertIn(NotWholeHeldUp if heldUp and verdict == NotWhole else verdict, message)
                    else:
                        self.assertEqual(Harness.AssertShowsOneOf(sample, times, context, heldUp),
                                         None if verdict == Torn else verdict)

    def testRecordedAfterAHoldUp(self):
        first, last, before, after, bars = HeldUpRecorded
        values = {}
        for bar in bars.split():
            barId, _, value = bar.partition(":")
            page, _, place = value.partition("/")
            values[int(barId)] = (Bars["Minimum"], Bars["Maximum"], int(page), int(place))
        sample = dict(Sample(first, at=before, after=after, whole=0), bars=values, shows="03475?")
        times = Harness.TimesFromTo(Ms(first + ".000"), Ms(last + ".251"))
        self.assertIsNone(Harness.AssertShowsOneOf(sample, times, "after the hold", heldUp=True))
        self.assertIn(NotWhole, Failure(self, Harness.AssertShowsOneOf, sample, times, "after the hold"))

    def testTornReads(self):
        for pages, times, between, across in TornCases:
            sample = Sample(pages=pages, whole=0)
            with self.subTest(shows=sample["shows"], times=times):
                self.assertEqual(bool(Harness.TornBetween(sample, times)), between)
                self.assertEqual(bool(Harness.TornAcross(sample, times)), across)


# ---------------------------------------------------------------------------------------------
# The seconds in order: AssertSecondsInOrder.

# Each case: what it is, the samples that show one time, in the order read, each (the time, read
# at, the observer's from=), read for 10 ms; and the verdict: the number of changes, or the step
# that fails ("from T to T").
InOrderCases = [
    ("one second after another", [("120000", "120000.100", "115959.900"), ("120000", "120000.500", "120000.460"),
                                  ("120001", "120001.100", "120001.020"), ("120002", "120002.050", "120001.990")], 2),
    ("one second throughout", [("120000", "120000.100", "120000.060"), ("120000", "120000.900", "120000.860")], 0),
    ("a skip of 2 in a window over 1 s", [("120000", "120000.900", "120000.000"),
                                          ("120002", "120002.050", "120002.000")], 1),
    ("a skip of 2 in a window of 1001 ms", [("120000", "120000.960", "120000.909"),
                                            ("120002", "120001.900", "120001.860")], 1),
    ("a skip of 2 in a window of 1000 ms", [("120000", "120000.960", "120000.910"),
                                            ("120002", "120001.900", "120001.860")],
     "from 120000 to 120002 in 1000 ms"),
    ("a skip of 2 in a window of 300 ms", [("120000", "120000.950", "120000.910"),
                                           ("120002", "120001.200", "120001.160")], "from 120000 to 120002 in 300 ms"),
    ("a skip of 9 in a window over 8 s", [("120000", "120000.500", "120000.460"),
                                          ("120009", "120008.500", "120008.460")], 1),
    ("a skip of 9 in a window of 8000 ms", [("120000", "120000.500", "120000.470"),
                                            ("120009", "120008.460", "120008.420")],
     "from 120000 to 120009 in 8000 ms"),
    # No skip is too long where the window allows it: a clock held up for 20 s passes.
    ("a skip of 10 in a window over 9 s", [("120000", "120000.500", "120000.460"),
                                           ("120010", "120020.500", "120020.460")], 1),
    ("a skip of 10 in a window of 9000 ms", [("120000", "120000.500", "120000.470"),
                                             ("120010", "120009.460", "120009.420")],
     "from 120000 to 120010 in 9000 ms"),
    ("a step back", [("120001", "120001.500", "120001.460"), ("120000", "120001.600", "120001.560")],
     "from 120001 to 120000 in 150 ms"),
    ("a step back after a second shown twice", [("120000", "120000.500", "120000.460"),
                                                ("120001", "120001.500", "120001.460"),
                                                ("120001", "120001.600", "120001.560"),
                                                ("120000", "120001.700", "120001.660")],
     "from 120001 to 120000 in 150 ms"),
    ("across midnight", [("235959", "235959.500", "235959.460"), ("000000", "000000.020", "235959.980"),
                         ("000001", "000001.010", "000000.970")], 2),
    ("across midnight, a skip of 2 in a window over 1 s", [("235958", "235958.900", "235958.500"),
                                                           ("000000", "000000.690", "000000.650")], 1),
    # The earlier sample read just after midnight, its from= the day before: the window counts
    # from there (ShownFrom's unwrap).
    ("across midnight, a skip of 2 from a from= of the day before", [("235959", "000000.050", "235959.900"),
                                                                     ("000001", "000001.000", "000000.960")], 1),
    ("across midnight, a skip of 2 in a window of 990 ms", [("235959", "000000.050", "235959.900"),
                                                            ("000001", "000000.880", "000000.840")],
     "from 235959 to 000001 in 990 ms"),
    ("across midnight, a step back", [("000000", "000000.500", "000000.460"), ("235959", "000000.600", "000000.560")],
     "from 000000 to 235959 in 150 ms"),
]


class SecondsInOrder(unittest.TestCase):
    def testSteps(self):
        for what, rows, verdict in InOrderCases:
            with self.subTest(what):
                shown = [(Sample(text, at=at, shownFrom=start, n=index), text)
                         for index, (text, at, start) in enumerate(rows)]
                context = "case " + what
                if isinstance(verdict, int):
                    self.assertEqual(Harness.AssertSecondsInOrder(shown, context), verdict)
                else:
                    message = Failure(self, Harness.AssertSecondsInOrder, shown, context)
                    earlier, later, window = re.match(r"from (\d+) to (\d+) in (\d+) ms", verdict).groups()
                    self.assertIn("%s: the seconds in order: from %s to %s" % (context, earlier, later), message)
                    self.assertIn("and %s ms did" % window, message)


# Torn samples in a watch: AssertTornAtChanges. Each case: what it is, the watch's samples (a time
# text shown whole, or (earlier, later) for a sample torn between the two), and None when it
# passes or the words it fails with. Samples 20 ms apart from 12:00:02.900, each allowed the
# seconds from 11:59:59 on; a torn one shows the pages of its earlier time on the bars before
# the seconds' units' fourth segment, and of its later time from there on.
TornAtChangeCases = [
    ("a torn sample at the change", ["120000", ("120000", "120001"), "120001"], None),
    ("a torn sample first, the change after it", [("120000", "120001"), "120001", "120001"], None),
    ("a torn sample last, the change before it", ["120000", "120000", ("120000", "120001")], None),
    ("a torn sample at each of two changes", ["120000", ("120000", "120001"), "120001", ("120001", "120002"),
                                              "120002"], None),
    ("a torn sample away from a change", ["120000", ("120000", "120001"), "120000"],
     "not a change between the seconds shown around it"),
    ("a torn sample after the change", ["120000", "120001", ("120000", "120001"), "120001"],
     "not a change between the seconds shown around it"),
    ("two torn samples at one change", ["120000", ("120000", "120001"), ("120000", "120001"), "120001"],
     "two torn samples in a row"),
    ("two torn samples in a row at two changes", ["120000", ("120000", "120001"), ("120001", "120002"), "120002"],
     "two torn samples in a row"),
]


def TornWatch(rows):
    """The (sample, time text or None) of TornAtChangeCases' rows."""
    read, at = [], Ms("120002.900")
    for index, row in enumerate(rows):
        if isinstance(row, tuple):
            sample = Sample(pages=Mixed(row[0], row[1], 38), at=at, shownFrom=at - 3000, whole=0, n=index)
            read.append((sample, None))
        else:
            read.append((Sample(row, at=at, shownFrom=at - 3000, n=index), row))
        at += 20
    return read


class TornAtChanges(unittest.TestCase):
    def testTornSamples(self):
        for what, rows, verdict in TornAtChangeCases:
            with self.subTest(what):
                read = TornWatch(rows)
                if verdict is None:
                    self.assertIsNone(Harness.AssertTornAtChanges(read, "case " + what))
                else:
                    self.assertIn(verdict, Failure(self, Harness.AssertTornAtChanges, read, "case " + what))


# ---------------------------------------------------------------------------------------------
# The times a correct clock may show: ShownFrom, TimesFromTo, AllowedTimes, TimesBetween, LitIn.

# (the read's start, from=, ShownFrom): a from= later than the read is of the day before.
ShownFromCases = [
    ("120000.500", "120000.460", Ms("120000.460")),
    ("120000.500", "120000.500", Ms("120000.500")),
    ("120000.500", "115959.500", Ms("115959.500")),
    ("000000.100", "000000.050", Ms("000000.050")),
    ("000000.100", "235959.900", -100),
    ("000000.000", "235959.000", -1000),
]

# (first moment, last moment, the time texts from one to the other): a last before the first is
# of the next day.
FromToCases = [
    (Ms("120000.000"), Ms("120000.999"), ["120000"]),
    (Ms("120000.999"), Ms("120001.000"), ["120000", "120001"]),
    (Ms("120000.500"), Ms("120002.100"), ["120000", "120001", "120002"]),
    (Ms("000000.000"), Ms("000000.000"), ["000000"]),
    (Ms("235959.500"), Ms("000000.300"), ["235959", "000000"]),
    (Ms("235958.000"), Ms("000001.000"), ["235958", "235959", "000000", "000001"]),
    (-500, Ms("000000.300"), ["235959", "000000"]),
]

# (read from, to, from=, the times it allows).
AllowedCases = [
    ("120000.500", "120000.510", "120000.460", ["120000"]),
    ("120001.020", "120001.030", "120000.980", ["120000", "120001"]),
    ("120000.990", "120001.005", "120000.950", ["120000", "120001"]),
    # A watch's first sample, which cannot say: from a second before its read.
    ("120000.500", "120000.510", "115959.500", ["115959", "120000"]),
    ("000000.020", "000000.030", "235959.980", ["235959", "000000"]),
    ("235959.990", "000000.010", "235959.950", ["235959", "000000"]),
    ("000000.500", "000000.510", "235959.500", ["235959", "000000"]),
]

# (the first sample: its time or pages, read at, from=; the last one's end; the times between):
# from the time the first shows, or from its from= if earlier, to the end of the last.
BetweenCases = [
    ("120000", "120000.500", "120000.460", "120002.010", ["120000", "120001", "120002"]),
    # A held clock: the time shown long before its read; from= stood at the press.
    ("120000", "120002.400", "120000.150", "120002.900", ["120000", "120001", "120002"]),
    ("115959", "120000.020", "120000.010", "120000.500", ["115959", "120000"]),
    ("235959", "000000.300", "000000.100", "000001.200", ["235959", "000000", "000001"]),
    ("000000", "000000.300", "235959.990", "000000.500", ["235959", "000000"]),
    (Mixed("120000", "120001", 38), "120000.990", "120000.950", "120001.100", ["120000", "120001"]),
    # The second changed during the read: the time shown is after the read's start, of its day.
    ("120001", "120000.995", "120000.955", "120001.500", ["120000", "120001"]),
]

# (times, the bars they light).
LitInCases = [
    ([], set()),
    (["888888"], set(BarIds)),
    (["111111"], {barId for barId in BarIds if barId % 10 in (6, 7)}),
    (["100000"], {1016, 1017} | {barId for barId in BarIds if barId > 1020 and barId % 10 != 4}),
    (["111111", "777777"], {barId for barId in BarIds if barId % 10 in (3, 6, 7)}),
]


class ShownTimes(unittest.TestCase):
    def testShownFrom(self):
        for before, start, expected in ShownFromCases:
            with self.subTest(before=before, start=start):
                self.assertEqual(Harness.ShownFrom(Sample("120000", at=before, shownFrom=start)), expected)

    def testTimesFromTo(self):
        for first, last, expected in FromToCases:
            with self.subTest(first=first, last=last):
                self.assertEqual(Harness.TimesFromTo(first, last), expected)

    def testAllowedTimes(self):
        for before, after, start, expected in AllowedCases:
            with self.subTest(before=before, after=after, start=start):
                self.assertEqual(Harness.AllowedTimes(Sample("120000", at=before, after=after, shownFrom=start)),
                                 expected)

    def testTimesBetween(self):
        for shown, at, start, end, expected in BetweenCases:
            with self.subTest(shown=shown if isinstance(shown, str) else "torn", at=at):
                first = Sample(shown if isinstance(shown, str) else None, pages=None if isinstance(shown, str) else
                               shown, at=at, shownFrom=start, whole=int(isinstance(shown, str)))
                last = Sample("120000", at=Ms(end) - 10, after=end)
                self.assertEqual(Harness.TimesBetween(first, last), expected)

    def testLitIn(self):
        for times, expected in LitInCases:
            with self.subTest(times=times):
                self.assertEqual(Harness.LitIn(times), expected)


# ---------------------------------------------------------------------------------------------
# The bars' rules: BarProblems.

# Each case: the bars changed from a correct sample of 120000 (barId: (min, max, page, place)),
# whether every bar answered, and the problems: words that one of them holds each.
BarCases = [
    ({}, 1, []),
    ({1011: (0, 10, Lit, 0), 1016: (0, 10, Lit, 5)}, 1, []),
    # A dark thumb stands where it stood when its segment went dark: anywhere in the sweep.
    ({1014: (0, 10, Dark, 5), 1024: (0, 10, Dark, 0)}, 1, []),
    ({1023: (0, 9, Lit, 2)}, 1, ["bar 1023 has the range 0..9, not that of a segment"]),
    ({1023: (1, 10, Lit, 2)}, 1, ["bar 1023 has the range 1..10, not that of a segment"]),
    ({1045: (0, 10, 3, 2)}, 1, ["bar 1045 has the page 3, neither the lit nor the dark one"]),
    ({1045: (0, 10, 0, 2)}, 1, ["bar 1045 has the page 0, neither the lit nor the dark one"]),
    ({1067: (0, 10, Lit, 6)}, 1, ["bar 1067 stands at 6, outside the sweep"]),
    ({1067: (0, 10, Lit, -1)}, 1, ["bar 1067 stands at -1, outside the sweep"]),
    ({1014: (0, 10, Dark, 6)}, 1, ["bar 1014 stands at 6, outside the sweep"]),
    ({}, 0, ["not every bar answered"]),
    ({1031: (0, 0, 0, 0)}, 1, ["bar 1031 has the range 0..0", "bar 1031 has the page 0"]),
    ({1052: (0, 12, 7, 9), 1066: (0, 10, Lit, 11)}, 1,
     ["bar 1052 has the range 0..12", "bar 1052 has the page 7", "bar 1052 stands at 9", "bar 1066 stands at 11"]),
]


class BarRules(unittest.TestCase):
    def testBarProblems(self):
        for changed, answered, expected in BarCases:
            with self.subTest(changed=changed, answered=answered):
                sample = Sample("120000")
                sample["bars"].update(changed)
                sample["ok"] = answered
                problems = Harness.BarProblems(sample)
                self.assertEqual(len(problems), len(expected), "BarProblems found %s where %s" % (problems, expected))
                for words in expected:
                    self.assertTrue(any(words in problem for problem in problems), "%r not in %s" % (words, problems))


# ---------------------------------------------------------------------------------------------
# The new segments of a carry lit in one pass: LocalTimeTests.AssertLitTogether.

# Each carry: the times its clock may have shown before (started six seconds before it), the
# carry's first second, and the segments that it lights fresh, none of those times having lit
# them, each with its start level (tests/support/ExpectedStartLevels.h). The hour's are the
# first digits'.
Carries = {
    "13:00": (["1259%02d" % second for second in range(53, 60)], "130000",
              {1027: 3, 1032: 3, 1036: 4, 1042: 1, 1052: 1, 1056: 4}),
    "midnight": (["2359%02d" % second for second in range(53, 60)], "000000",
                 {1011: 4, 1017: 2, 1021: 4, 1022: 2, 1032: 3, 1036: 4, 1042: 1, 1052: 1, 1056: 4}),
}

# Each case: what it is, the carry, the places of its fresh segments in a whole sample of its
# first second, and whether the rule passes it. A segment k passes after the carry stands at
# the sweep's place k steps on from its start level (up first), at most a cycle (10 passes) on.
LitTogetherCases = [
    ("13:00, one pass on", "13:00", {1027: 4, 1032: 4, 1036: 5, 1042: 2, 1052: 2, 1056: 5}, True),
    ("13:00, two passes on", "13:00", {1027: 5, 1032: 5, 1036: 4, 1042: 3, 1052: 3, 1056: 4}, True),
    ("13:00, three passes on", "13:00", {1027: 4, 1032: 4, 1036: 3, 1042: 4, 1052: 4, 1056: 3}, True),
    ("13:00, seven passes on", "13:00", {1027: 0, 1032: 0, 1036: 1, 1042: 2, 1052: 2, 1056: 1}, True),
    ("13:00, a cycle on", "13:00", {1027: 3, 1032: 3, 1036: 4, 1042: 1, 1052: 1, 1056: 4}, True),
    ("13:00, the hour's new segment a pass behind the minutes'", "13:00",
     {1027: 4, 1032: 5, 1036: 4, 1042: 3, 1052: 3, 1056: 4}, False),
    ("13:00, the hour's new segment a pass ahead of the minutes'", "13:00",
     {1027: 5, 1032: 4, 1036: 5, 1042: 2, 1052: 2, 1056: 5}, False),
    ("13:00, the seconds' tens a pass behind", "13:00", {1027: 5, 1032: 5, 1036: 4, 1042: 3, 1052: 2, 1056: 5},
     False),
    ("13:00, one segment still at its start level", "13:00", {1027: 4, 1032: 4, 1036: 5, 1042: 1, 1052: 2, 1056: 5},
     False),
    ("13:00, one segment going down first", "13:00", {1027: 4, 1032: 4, 1036: 5, 1042: 0, 1052: 2, 1056: 5}, False),
    ("midnight, one pass on", "midnight",
     {1011: 5, 1017: 3, 1021: 5, 1022: 3, 1032: 4, 1036: 5, 1042: 2, 1052: 2, 1056: 5}, True),
    ("midnight, four passes on", "midnight",
     {1011: 2, 1017: 4, 1021: 2, 1022: 4, 1032: 3, 1036: 2, 1042: 5, 1052: 5, 1056: 2}, True),
    ("midnight, the hour's new segments a pass behind the minutes'", "midnight",
     {1011: 5, 1017: 3, 1021: 5, 1022: 3, 1032: 5, 1036: 4, 1042: 3, 1052: 3, 1056: 4}, False),
    ("midnight, the hour's tens a pass behind its units", "midnight",
     {1011: 5, 1017: 3, 1021: 4, 1022: 4, 1032: 5, 1036: 4, 1042: 3, 1052: 3, 1056: 4}, False),
]


class LitTogether(unittest.TestCase):
    def testTheCarriesTables(self):
        """The tables above were written from the start levels of ExpectedStartLevels.h and the
        glyphs: the segments each carry lights fresh, with their levels."""
        levels = dict(zip(BarIds, ReadStartLevels()))
        for name, (before, first, fresh) in Carries.items():
            with self.subTest(name):
                self.assertEqual(Harness.LitIn([first]) - Harness.LitIn(before), set(fresh))
                self.assertEqual({barId: levels[barId] for barId in fresh}, fresh)

    def testNewSegmentsOfACarry(self):
        for what, carry, places, passes in LitTogetherCases:
            before, first, fresh = Carries[carry]
            with self.subTest(what):
                self.assertEqual(set(places), set(fresh))
                # The other segments stand apart from the fresh ones' count: they judge nothing.
                others = {barId: 0 for barId in BarIds if barId not in places}
                samples = [Sample(first, places={**others, **places})]
                context = "case " + what
                if passes:
                    LocalTimeTests.AssertLitTogether(samples, before, first, context)
                else:
                    message = Failure(self, LocalTimeTests.AssertLitTogether, samples, before, first, context)
                    self.assertIn("%s: the segments that the carry to %s lit did not start their sweep in one pass"
                                  % (context, first), message)
                    for barId in fresh:
                        self.assertIn("bar %d at %d, from %d" % (barId, places[barId], fresh[barId]), message)



# ---------------------------------------------------------------------------------------------
# After a held button: InputTests.TwoPassesOn, CaughtUp and the watch's goal SweptAfterRelease.

HeldBar = BarIds[0]
Step = 20   # ms between two samples of a watch


def Pass(k, text, at, shownFrom=None, held=None, whole=1):
    """A sample of pass k showing the time text: every lit thumb at the sweep's place k steps on
    from one of its own (its index among the bars), a dark one at 1; the held bar at held if
    given."""
    pages = PagesOf(text)
    places = {barId: SweepPlaces[(index + k) % len(SweepPlaces)] for index, barId in enumerate(BarIds)
              if pages[barId] == Lit}
    if held is not None:
        places[HeldBar] = held
    return Sample(text, at=at, shownFrom=shownFrom, whole=whole, places=places)


def TornPass(k, text, nextText, at):
    """A read across passes k and k + 1 (the second showing nextText): the first three digits'
    bars read in pass k, the others in the next."""
    earlier, later = Pass(k, text, at), Pass(k + 1, nextText, at)
    bars = {barId: (earlier if index < 21 else later)["bars"][barId] for index, barId in enumerate(BarIds)}
    return dict(earlier, whole=0, evidence="moved", bars=bars,
                shows=Spelled({barId: value[2] for barId, value in bars.items()}))


def Numbered(samples):
    for index, sample in enumerate(samples):
        sample["n"], sample["since"] = index, index - 1
    return samples


def Hold(held="021500", new="021502", start="021500.000", release="021502.500", prePasses=2, perPass=2,
         heldSamples=6, lingering=2, afterPasses=10, perPassAfter=2, torn=False, stale=()):
    """The samples of a background watch across a held button, as a correct clock gives them
    (but for the passes in stale): prePasses passes before the one shown while held (pass 0,
    showing held), perPass samples each, the last of them before the press; heldSamples more
    while the button is held, up to the release, and lingering more after it, before the first
    pass; then passes 1 to afterPasses, perPassAfter samples each (with a read across every two
    of them if torn): pass 1 still shows the time taken before the press, every later one the
    time new, sampled after the release, but those in stale, which show held. Returns the
    samples and the indices of the first and the last sample of the held run (as HoldButton
    finds it: one look, from the last pass before the press on)."""
    def Shown(k):
        return held if k <= 1 or k in stale else new

    samples, at = [], Ms(start)
    for k in range(-prePasses, 1):
        for index in range(perPass):
            samples.append(Pass(k, held, at))
            at += Step
    first = len(samples) - perPass
    pressedFrom = samples[first]["from"]
    heldAt, released = at + 200, Ms(release)
    for index in range(heldSamples):
        samples.append(Pass(0, held, heldAt + (released - 100 - heldAt) * index // max(heldSamples - 1, 1),
                            shownFrom=pressedFrom))
    at = released + Step
    for index in range(lingering):
        samples.append(Pass(0, held, at, shownFrom=pressedFrom))
        at += Step
    last = len(samples) - 1
    for k in range(1, afterPasses + 1):
        if torn and k > 1:
            samples.append(TornPass(k - 1, Shown(k - 1), Shown(k), at))
            at += Step
        for index in range(perPassAfter):
            samples.append(Pass(k, Shown(k), at))
            at += Step
    return Numbered(samples), first, last


# Each case: what it is, the reference sample's pass, the samples' (a pass k, or (k, place of
# the held bar), or ("torn", k): a read across passes k and k + 1), and the index of the first
# sample read two passes or more after the reference, as the changes beside the held bar tell
# it (None while they do not).
TwoPassesCases = [
    ("no samples", 0, [], None),
    ("the held look throughout", 0, [0, 0, 0], None),
    ("only the held bar changed", 0, [(0, 4), (0, 4), (0, 3)], None),
    ("two samples a pass, a third pass seen", 0, [0, 0, 1, 1, 2, 2, 3], 5),
    ("two samples a pass", 0, [0, 0, 1, 1, 2, 2], 5),
    ("a change right away, two samples a pass", 0, [1, 1, 2, 2], 3),
    ("a change right away, the second pass seen once", 0, [1, 1, 2], None),
    ("one sample a pass", 0, [1, 2, 3, 4, 5], 3),
    ("one sample a pass, three passes", 0, [1, 2, 3], None),
    ("the held bar changed first, alone", 0, [(0, 4), 1, 1, 2, 2], 4),
    ("a read across the first two passes", 0, [1, ("torn", 1), 2, 3], 3),
    ("a read across the second and third passes", 0, [1, 1, 2, ("torn", 2), 3], 3),
    ("three samples a pass", 0, [1, 1, 1, 2, 2, 2, 3], 4),
]


def PassSamples(reads):
    """The samples of TwoPassesCases' reads, 20 ms apart, all showing 021500."""
    samples, at = [], Ms("021502.520")
    for read in reads:
        if isinstance(read, int):
            samples.append(Pass(read, "021500", at))
        elif read[0] == "torn":
            samples.append(TornPass(read[1], "021500", "021500", at))
        else:
            samples.append(Pass(read[0], "021500", at, held=read[1]))
        at += Step
    return Numbered(samples)


# Each case for CaughtUp: what it is, the watch (Hold's arguments), and the verdict: the index in
# the samples after the held run of the first that it judges caught up, or the words it fails with.
CaughtUpCases = [
    ("two samples a pass", {}, 3),
    ("one sample a pass", {"perPassAfter": 1}, 3),
    ("three samples a pass", {"perPassAfter": 3}, 4),
    ("a read across every two passes", {"torn": True}, 3),
    # The first sample of the second pass may still be torn with the first: not yet judged.
    ("the second pass's first sample still shows the time held", {"perPassAfter": 1, "stale": (2,)}, 3),
    ("across 10:00, the held bar dark from the second pass on",
     {"held": "095958", "new": "100000", "start": "095958.000", "release": "100000.000"}, 3),
    ("the third pass still shows the time held", {"stale": (3,)}, "the time shown did not catch up after"),
    ("the second pass still shows the time held", {"stale": (2,)}, "the time shown did not catch up after"),
    ("every pass after the release shows the time held", {"stale": range(2, 11)},
     "the time shown did not catch up after"),
    ("one pass seen after the release", {"afterPasses": 1}, "no sample two passes after"),
    ("two passes, the second seen once", {"afterPasses": 2, "perPassAfter": 1, "torn": False},
     "no sample two passes after"),
    ("no pass after the release", {"afterPasses": 0}, "the thumbs did not move again after"),
]


def CaughtUpPositions(test, caughtUp, context):
    """testHolds' check of the bar over CaughtUp's samples: if it stayed lit, seen at
    WatchedPositions places or more, all in the sweep."""
    if {sample["bars"][HeldBar][2] for sample in caughtUp} != {Lit}:
        return None
    positions = {sample["bars"][HeldBar][3] for sample in caughtUp}
    test.assertTrue(positions <= set(range(Bars["TopLevel"] + 1)), "bar %d %s: %s" % (HeldBar, context,
                                                                                      sorted(positions)))
    test.assertGreaterEqual(len(positions), RealInput.WatchedPositions, "bar %d stands still %s" % (HeldBar, context))
    return positions


def GoalReached(samples, releasedAt):
    """The number of samples the watch had taken when HoldButton's wait for SweptAfterRelease
    ended, its lines after the release starting at releasedAt; None if never."""
    goal = InputTests.SweptAfterRelease(HeldBar)
    return next((end for end in range(releasedAt + 1, len(samples) + 1) if goal(samples[releasedAt:end])), None)


# Each watch across a held button on which the goal and the check must agree, whichever sample
# the watch's lines after the release begin with from the held run on: inside it (the samples
# read after the release but before the first pass, still showing the held look), or after the
# first samples that changed (the watch's lines read late).
AgreementCases = [
    ("two samples a pass", {}),
    ("one sample a pass", {"perPassAfter": 1}),
    ("three samples a pass", {"perPassAfter": 3}),
    ("a read across every two passes", {"torn": True}),
    ("one sample a pass, a read across every two", {"perPassAfter": 1, "torn": True}),
    ("across 10:00, the held bar dark from the second pass on",
     {"held": "095958", "new": "100000", "start": "095958.000", "release": "100000.000"}),
]


class AfterTheRelease(unittest.TestCase):
    def testTwoPassesOn(self):
        for what, reference, reads, expected in TwoPassesCases:
            with self.subTest(what):
                self.assertEqual(InputTests.TwoPassesOn(PassSamples([reference])[0], PassSamples(reads), HeldBar),
                                 expected)

    def testCaughtUp(self):
        for what, hold, verdict in CaughtUpCases:
            with self.subTest(what):
                samples, first, last = Hold(**hold)
                held, after = samples[first:last + 1], samples[last + 1:]
                context = "case " + what
                if isinstance(verdict, int):
                    self.assertEqual(InputTests.CaughtUp(self, held, after, HeldBar, context), after[verdict:])
                else:
                    message = Failure(self, InputTests.CaughtUp, self, held, after, HeldBar, context)
                    self.assertIn("%s %s" % (verdict, context), message)

    def Agree(self, samples, first, last, releasedAt, what):
        """Where the goal is reached on the samples of the watch from releasedAt on, CaughtUp
        passes the samples taken until then, and testHolds' check of the bar over its samples
        too. Returns whether the goal was reached."""
        end = GoalReached(samples, releasedAt)
        if end is None:
            return False
        context = "after %s, the goal reached at sample %d with the watch's lines after the release from sample %d" % (
            what, end - 1, releasedAt)
        caughtUp = InputTests.CaughtUp(self, samples[first:last + 1], samples[last + 1:end], HeldBar, context)
        CaughtUpPositions(self, caughtUp, context)
        return True

    def testGoalAndCheckAgree(self):
        for what, hold in AgreementCases:
            with self.subTest(what):
                samples, first, last = Hold(**hold)
                # The watch's lines after the release beginning inside the held run (with a
                # sample read after the release, before the first pass), and after the first
                # samples that changed (lines read late): the goal reached on both.
                self.assertTrue(self.Agree(samples, first, last, last - 1, what))
                self.assertTrue(self.Agree(samples, first, last, last + 4, what))
                # And wherever else they begin from the held run on.
                for releasedAt in range(first, len(samples)):
                    self.Agree(samples, first, last, releasedAt, what)
                # Lines that begin before the held run reach the goal too (but see
                # testTheGoalSeesTheSamplesReadSinceTheRelease).
                self.assertIsNotNone(GoalReached(samples, first - 1))

    def testReadBetweenAcrossMidnight(self):
        """HoldButton's samples read while the button was held: every read between the press and
        the release, across midnight too (a sample read from 23:59:59.858 to 00:00:00.111 after a
        release at 23:59:59.850 was once taken as read while held)."""
        cases = [
            (("235958.000", "235958.050"), "235957.600", "235959.850", True),
            (("235959.858", "000000.111"), "235957.600", "235959.850", False),
            (("235959.900", "000000.010"), "235958.000", "000000.100", True),
            (("235957.500", "235957.550"), "235957.600", "235959.850", False),
            (("000000.200", "000000.260"), "235958.000", "000000.100", False),
        ]
        for (before, after), pressed, released, inside in cases:
            with self.subTest(read=(before, after), held=(pressed, released)):
                sample = Sample("120000", at=before, after=after)
                self.assertEqual(bool(RealInput.ReadBetween(sample, Ms(pressed), Ms(released))), inside)

    def testTheGoalSeesTheSamplesReadSinceTheRelease(self):
        """The goal is given the samples read since the release began (RealInput.ReadSince): they
        begin in the held run or later, however late the watch's lines come, and the goal then
        agrees with CaughtUp. Given samples from before the held run (lines that lag the whole
        hold), it would take the held look for the first change and count the places of the first
        pass after the release, which CaughtUp does not judge: testHolds failed so ("2 not greater
        than or equal to 3 : bar 1011 stands still")."""
        for what, hold in AgreementCases:
            with self.subTest(what):
                samples, first, last = Hold(**hold)
                release = Ms(hold.get("release", "021502.500"))
                releasedAt = len(samples) - len(RealInput.ReadSince(samples, release))
                self.assertGreater(releasedAt, first, "a sample read before the release")
                self.assertTrue(self.Agree(samples, first, last, releasedAt, what))
        samples, first, last = Hold()
        with self.assertRaises(AssertionError):
            self.Agree(samples, first, last, first - 1, "lines from before the held run")


# ---------------------------------------------------------------------------------------------
# Recorded samples of a correct clock.

CorrectClock = os.path.join(Here, "..", "observer", "traces", "CorrectClock.txt")
HeavyLoad = os.path.join(Here, "traces", "HeavyLoad.txt")


def ReadTraces(path, parse):
    """{trace name: [sample, ...]} of a file of traces: a "trace NAME" line, then its lines."""
    traces, name = {}, None
    with open(path) as handle:
        for line in handle:
            if line.startswith("trace "):
                name = line[len("trace "):].strip()
                traces[name] = []
            elif line.startswith("sample "):
                traces[name].append(parse(line.strip()))
    return traces


DescribedLine = re.compile(r"sample (\d+) read (\d{6}\.\d{3})\.\.(\d{6}\.\d{3}) \(span (\d+) us, whole\) "
                           r"shows (\S+): (.*)")


def FromDescribed(line):
    """A sample from a DescribeSample line of the earlier observer, which read each bar once and
    called a reading whole by its timing: not whole (no evidence of one look); the range of a
    segment, which the line did not print, and from= its read's start (nor that)."""
    found = DescribedLine.fullmatch(line)
    number, before, after, span, shows, bars = found.groups()
    values = {}
    for bar in bars.split():
        barId, _, value = bar.partition(":")
        page, _, place = value.partition("/")
        values[int(barId)] = (Bars["Minimum"], Bars["Maximum"], int(page), int(place))
    return {"n": int(number), "before": Ms(before), "after": Ms(after), "span": int(span), "whole": 0,
            "evidence": "none", "evidenceBar": 0, "reads": 42, "ok": 1, "passes": -1, "since": -1, "shows": shows,
            "from": Ms(before), "bars": values}


# The traces of tests/observer/traces/CorrectClock.txt: the times shown, in order; every sample
# shows one of the times its read allows, or is torn at a change, and the seconds come one after
# another.
CorrectClockShows = {
    "slow machine": ["040143", "040144", "040145", "040146"],
    "quiet machine": ["040138", "040139", "040140", "040141"],
}

# The samples of traces/HeavyLoad.txt, by trace and number: the times their tests allowed (the
# second shown and the one before it, at the carry the carry's first second), and the verdict of
# AssertShowsOneOf on them as samples without the evidence of one look. Each was called whole by
# its timing and failed the sweep rule with its neighbour, which no one count of passes carried:
# reads of different passes. Now not whole, each still shows one time on all 42 bars, a time its
# test allowed, so AssertShowsOneOf accepts it and returns that time: its pages are all of one
# second, and no rule for the time shown has anything against it.
HeavyLoadVerdicts = {
    ("run B", 105): (["200000", "200001"], "200001"),
    ("run B", 106): (["200000", "200001"], "200001"),
    ("run C", 98): (["095959", "100000"], "100000"),
    ("run C", 100): (["100000", "100001"], "100001"),
    ("slow machine run 3", 31): (["132352", "132353"], "132353"),
    ("slow machine run 3", 32): (["132352", "132353"], "132353"),
    ("the outside tests alone", 0): (["013455", "013456"], "013456"),
    ("the outside tests alone", 1): (["013455", "013456"], "013456"),
}


def Later(text, seconds):
    return Harness.TimeText((Harness.SecondOfDay(text) + seconds) * 1000)


class Recorded(unittest.TestCase):
    def testCorrectClock(self):
        traces = ReadTraces(CorrectClock, lambda line: Harness.ParseSample(Harness.ParseLine(line)))
        self.assertEqual({name.partition(",")[0].partition(":")[0] for name in traces}, set(CorrectClockShows))
        for name, samples in traces.items():
            expected = CorrectClockShows[name.partition(",")[0].partition(":")[0]]
            with self.subTest(name):
                read = []
                for sample in samples:
                    self.assertEqual(Harness.BarProblems(sample), [], Harness.DescribeSample(sample))
                    text = Harness.AssertShowsOneOf(sample, Harness.AllowedTimes(sample), name)
                    # A sample without the evidence of one look may be torn at a change (None).
                    self.assertIn(text, (sample["shows"], None), Harness.DescribeSample(sample))
                    self.assertFalse(text is None and sample["whole"], Harness.DescribeSample(sample))
                    read.append((sample, text))
                Harness.AssertTornAtChanges(read, name)
                shown = [(sample, text) for sample, text in read if text is not None]
                self.assertEqual(sorted({text for sample, text in shown}), expected)
                self.assertEqual(Harness.AssertSecondsInOrder(shown, name), len(expected) - 1)
                # Read the other way round, the same samples step back.
                message = Failure(self, Harness.AssertSecondsInOrder, shown[::-1], name + " backwards")
                self.assertIn("%s backwards: the seconds in order: from %s to %s" % (name, expected[-1], expected[-2]),
                              message)
                # Judged against the times two seconds on, a whole one fails.
                sample = next(sample for sample, text in shown if sample["whole"])
                times = [Later(time, 2) for time in Harness.AllowedTimes(sample)]
                message = Failure(self, Harness.AssertShowsOneOf, sample, times, name)
                self.assertIn(Whole, message)

    def testHeavyLoad(self):
        traces = ReadTraces(HeavyLoad, FromDescribed)
        judged = set()
        for name, samples in traces.items():
            for sample in samples:
                key = next(key for key in HeavyLoadVerdicts if name.startswith(key[0]) and key[1] == sample["n"])
                times, verdict = HeavyLoadVerdicts[key]
                judged.add(key)
                with self.subTest(trace=name, sample=sample["n"]):
                    self.assertEqual(len(sample["bars"]), len(BarIds))
                    self.assertEqual(Harness.BarProblems(sample), [])
                    self.assertEqual(Harness.AssertShowsOneOf(sample, times, name), verdict)
                    # Had it the evidence of one look, the times a second on would fail it.
                    message = Failure(self, Harness.AssertShowsOneOf, dict(sample, whole=1),
                                      [Later(time, 2) for time in times], name)
                    self.assertIn(Whole, message)
        self.assertEqual(judged, set(HeavyLoadVerdicts))


class Imports(unittest.TestCase):
    def testImportsStartNothing(self):
        """ClockHarness, InputTests, LocalTimeTests and RealInput load without starting a
        program: no Wine, no probe."""
        self.assertEqual(Started, [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
