"""The running clock shows the local time of its own zone, not UTC: started in zones ahead of
and behind UTC (by whole hours, by minutes, by seconds) it shows UTC moved by the zone's
offset; and started a few seconds before midnight or before a new hour, it shows every second
in order across the carry, never a text that mixes the old hour with the new minutes, and
lights the segments of the carry's new digits all in one pass (AssertLitTogether).

Wine takes a process's zone from its TZ variable, to the second: TZ=XYZ-10:12:30 puts
GetLocalTime 10 h 12 min 30 s ahead of UTC (seen with a program that printed GetLocalTime and
GetSystemTime: 20:46:53 UTC read 06:59:23 local; GetTimeZoneInformation's Bias said only
-612 minutes). So each clock gets a zone of its own and the machine's clock stays untouched.
The observer runs in UTC, or with QUORVALE_LOCAL_TIME in the zone that test-watch.py gave the
test (tests/support/LocalZone.py); the expected times are the observer's plus the offset of the
clock's zone from it, worked out here."""

import collections
import os
import time
import unittest

# The observer's times are UTC, or those of the zone that puts the local time where
# QUORVALE_LOCAL_TIME says; each clock gets its zone through StartClock's environment.
if not os.environ.get("QUORVALE_LOCAL_TIME"):
    os.environ["TZ"] = "UTC"
time.tzset()

from ClockHarness import (AllowedTimes, AssertSecondsInOrder, AssertShowsOneOf, AssertTornAtChanges, ClockTestCase, DescribeSample,
                          DescribeStarts, HungSeconds, LitIn, SecondOfDay, StartClock, StopClock, SweptFromStart,
                          TimesFromTo, TimeText, Watch)
from LocalZone import ZoneAhead

DayMilliseconds = 86400 * 1000
# The carry tests start the clock this many seconds before the carry; starting takes about one.
LeadSeconds = 6
# How far the observer's zone is ahead of UTC, in seconds.
ObserverOffset = time.localtime().tm_gmtoff


def ZoneFromObserver(seconds):
    """The TZ text of a zone the given number of seconds ahead of the observer's (negative:
    behind), -12 h to +12 h from UTC."""
    fromUtc = (ObserverOffset + seconds) % 86400
    return ZoneAhead(fromUtc - 86400 if fromUtc > 43200 else fromUtc)


def ObserverMillisecondOfDay():
    return (int(time.time() * 1000) + ObserverOffset * 1000) % DayMilliseconds


def Shifted(sample, offsetSeconds):
    """The sample with the observer's times moved into the clock's zone."""
    moved = dict(sample)
    moved["before"] = (sample["before"] + offsetSeconds * 1000) % DayMilliseconds
    moved["after"] = (sample["after"] + offsetSeconds * 1000) % DayMilliseconds
    moved["from"] = (sample["from"] + offsetSeconds * 1000) % DayMilliseconds
    return moved


class ZoneWatch:
    """What one clock in a zone has been seen to show: its samples checked against the
    observer's time plus the offset as they come (by the test case test), the seconds shown in
    order of appearance, and the torn reads."""

    def __init__(self, test, clock, offsetSeconds, zone):
        self.test = test
        self.clock = clock
        self.offset = offsetSeconds
        self.zone = zone
        self.shown = []
        self.shownSamples = []   # (sample in the clock's zone, time text) of every one that shows one time
        self.read = []   # (sample in the clock's zone, its time text, or None for a torn one) of every one
        self.firstRead = None   # the local time of the first read, in milliseconds of the day

    def Take(self, seconds):
        started = ObserverMillisecondOfDay()
        samples = Watch(self.clock, 0, seconds)
        ended = ObserverMillisecondOfDay()
        self.test.assertTrue(samples, "the clock in %s answered no read" % self.zone)
        # The observer's clock is the one read here: its first read lies between the two readings.
        first = samples[0]["before"]
        late = (first - started + DayMilliseconds // 2) % DayMilliseconds - DayMilliseconds // 2
        self.test.assertTrue(-100 <= late <= (ended - started) % DayMilliseconds + 100,
                             "the observer's time %s is not the test's (%s..%s)" % (TimeText(first), TimeText(started),
                                                                             TimeText(ended)))
        if self.firstRead is None:
            self.firstRead = Shifted(samples[0], self.offset)["before"]
        self.Judge(samples)

    def Judge(self, samples):
        """Each sample by the one rule for the time shown, in the clock's zone."""
        for sample in samples:
            self.test.assertEqual(sample["ok"], 1, DescribeSample(sample))
            local = Shifted(sample, self.offset)
            text = AssertShowsOneOf(local, AllowedTimes(local), "in %s (the observer's time %+d s) the local time" %
                                    (self.zone, self.offset))
            self.read.append((local, text))
            if text is None:
                continue
            self.shownSamples.append((local, text))
            if not self.shown or self.shown[-1] != text:
                self.shown.append(text)

    def CheckSecondsInOrder(self):
        AssertSecondsInOrder(self.shownSamples, "in %s the clock showed %s" % (self.zone, self.shown))
        AssertTornAtChanges(self.read, "in %s (the clock showed %s)" % (self.zone, self.shown))


# Zones ahead of UTC and behind it, by whole hours, by hours and minutes, and to the second.
Zones = [5 * 3600, 10 * 3600 + 12 * 60, -(7 * 3600 + 30 * 60), 3 * 3600 + 25 * 60 + 47, -(11 * 3600 + 59 * 60 + 13)]


# The last second before a carry of the hours, and the first one after it.
Carries = [("235959", "000000"), ("125959", "130000"), ("095959", "100000"), ("005959", "010000"),
           ("195959", "200000")]


def PastCarry(shown, first, count):
    """1 when the last time shown lies count seconds or more past the carry's first second (and
    less than half a day)."""
    return bool(shown) and count <= (SecondOfDay(shown[-1]) - SecondOfDay(first)) % 86400 < 43200


def AssertLitTogether(samples, before, first, context):
    """A carry lights its new segments in one pass, and each lit pass moves every one of them a
    step. The segments that no earlier time of the clock's run lit (before: every time it may have
    shown since it started) still had their start level and their first way, up
    (tests/support/ExpectedStartLevels.h); so in every whole sample of the carry's first second,
    one count of passes since the carry puts each of them where it stands.
    A clock that lit some of them a pass after the others (the old hour shown with the new minutes
    for a pass) fails here in any such sample, not only in one read in that pass: every step flips
    a place between odd and even, so the two counts never meet."""
    fresh = sorted(LitIn([first]) - LitIn(before))
    for sample in samples:
        if not SweptFromStart(sample, fresh):
            raise AssertionError("%s: the segments that the carry to %s lit did not start their sweep in one pass: no "
                                 "count of passes since it puts every one where it stands (%s): %s" % (
                                     context, first, DescribeStarts(sample, fresh), DescribeSample(sample)))


def WatchAcrossCarry(test, last, first):
    """Starts a clock whose zone puts it LeadSeconds before the carry, and watches it until the
    carry's first second has been shown and two more after it: every second in order, the last one
    before the carry and then the first one after it shown, and the first one in some whole
    sample, which AssertLitTogether judges. An attempt may see nothing of the carry:
    a clock that came up too late for it, a clock held up across it by a busy machine (it then
    skipped one of the two seconds, which AssertSecondsInOrder allows only on that evidence), or one
    whose samples of the carry's first second were all read across passes. Then another clock is
    started, until a deadline that only a hung machine reaches; the test fails there, saying what
    each attempt saw."""
    deadline = time.monotonic() + HungSeconds
    missed = []
    while time.monotonic() < deadline:
        now = int(time.time())
        offset = (SecondOfDay(last) + 1 - LeadSeconds - now - ObserverOffset) % 86400
        zone = ZoneFromObserver(offset)
        startedAt = (ObserverMillisecondOfDay() + offset * 1000) % DayMilliseconds
        watch = ZoneWatch(test, StartClock(environment={"TZ": zone}), offset, zone)
        carryMonotonic = time.monotonic() + (now + LeadSeconds - time.time())
        if carryMonotonic - time.monotonic() < 2:
            missed.append("a clock came up %.1f s before the carry" % (carryMonotonic - time.monotonic()))
            StopClock(watch.clock)
            continue
        # One watch across the carry, so that no second can fall between two watches. One only:
        # a second watch beside it has its reads answered among this one's, each holding the
        # clock's looks for the other, so that fewer of either are whole.
        watch.Take(carryMonotonic - time.monotonic() + 3)
        untilCarry = (SecondOfDay(first) * 1000 - watch.firstRead) % DayMilliseconds
        if untilCarry < 500 or untilCarry > DayMilliseconds // 2:
            missed.append("the first read came %d ms before the carry" % untilCarry)
            StopClock(watch.clock)
            continue
        watchDeadline = time.monotonic() + HungSeconds
        while not PastCarry(watch.shown, first, 2) and time.monotonic() < watchDeadline:
            watch.Take(1.0)
        watch.CheckSecondsInOrder()
        whole = [sample for sample, text in watch.shownSamples if text == first and sample["whole"]]
        if last not in watch.shown or first not in watch.shown:
            missed.append("a clock held up across the carry showed %s" % " ".join(watch.shown[:8]))
        elif not whole:
            spans = sorted(sample["span"] for sample, text in watch.shownSamples if text == first)
            evidence = collections.Counter(sample["evidence"] for sample, text in watch.shownSamples if text == first)
            missed.append("no sample of %s was whole (%d read, spans %s us; evidence %s)" % (
                first, len(spans), "..".join(str(span) for span in spans[:1] + spans[-1:]),
                ", ".join("%s %d" % item for item in sorted(evidence.items()))))
        else:
            AssertLitTogether(whole, TimesFromTo(startedAt - 1000, SecondOfDay(last) * 1000), first,
                              "in %s" % zone)
            if missed:
                print("the carry to %s seen in attempt %d; before: %s" % (first, len(missed) + 1, "; ".join(missed)))
            return watch
        StopClock(watch.clock)
    test.fail("no clock was seen across the carry to %s within %d s: %s" % (first, HungSeconds, "; ".join(missed)))


class LocalTimeTests(ClockTestCase):
    def testShowsTheTimeOfItsZone(self):
        for offset in Zones:
            zone = ZoneFromObserver(offset)
            watch = ZoneWatch(self, StartClock(environment={"TZ": zone}), offset, zone)
            # Until the clock has been seen to move on to the next second.
            deadline = time.monotonic() + HungSeconds
            while len(watch.shown) < 2 and time.monotonic() < deadline:
                watch.Take(1.5)
            self.assertGreaterEqual(len(watch.shown), 2, "in %s the clock showed only %s" % (zone, watch.shown))
            watch.CheckSecondsInOrder()
            StopClock(watch.clock)

    def testEverySecondAcrossTheCarryOfTheHours(self):
        for last, first in Carries:
            watch = WatchAcrossCarry(self, last, first)
            self.assertLess(watch.shown.index(last), watch.shown.index(first),
                            "in %s the clock showed %s" % (watch.zone, watch.shown))
            StopClock(watch.clock)


if __name__ == "__main__":
    unittest.main(verbosity=2)
