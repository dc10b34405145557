"""The running clock shows the local time: the six digits that the observer reads from the 42
bars' pages (lit or dark) match its own local time, second by second.

The watch lasts until the time shown has changed four times, however slow the machine. Each
sample is judged by the one rule for the time shown (AssertShowsOneOf): a whole sample shows
exactly one allowed second. One without the evidence of one look, which the first pass of a new
second may have cut in two, may show no single time; such a torn sample (its pages may even
spell a third time) can only lie where the time shown changes, between a sample of the second
before and one of the second after (for the watch's first or last sample, the second next to the
one shown beside it), one at most per change."""

import os
import signal
import time
import unittest

from ClockHarness import (AllowedTimes, AssertSecondsInOrder, AssertShowsOneOf, AssertTornAtChanges, ClockTestCase,
                          DescribeSample, EndWatch, SecondOfDay, ShownFrom, StartClock, StartWatch, WaitFor,
                          WaitForWatched, WatchUntil, WatchedSoFar)

NewSeconds = 4
# How long the system holds the clock up in testHeldUpClockCatchesUp: more than two seconds, so
# that at least one whole second passes in which the clock can take no time sample.
HeldUpSeconds = 2.2


class TimeTests(ClockTestCase):
    def testShowsLocalTime(self):
        clock = StartClock()
        samples = WatchUntil(clock, newSeconds=NewSeconds, whole=NewSeconds)
        # (sample, the time it shows or None for a torn one) of every sample, and (index, time)
        # of those that show one.
        read = []
        for sample in samples:
            self.assertEqual(sample["ok"], 1, DescribeSample(sample))
            read.append((sample, AssertShowsOneOf(sample, AllowedTimes(sample), "the local time")))
        shown = [(index, text) for index, (sample, text) in enumerate(read) if text is not None]
        AssertTornAtChanges(read, "the local time")
        AssertSecondsInOrder([(samples[index], text) for index, text in shown], "the seconds shown")
        # Over the watch the time shown went on as the local time did: from the first sample that
        # shows one time to the last, by no fewer seconds than the observer's clock passed from the
        # end of the first to the earliest moment the last may show, and by no more than it passed
        # from the earliest moment the first may show to the end of the last.
        (firstIndex, firstText), (lastIndex, lastText) = shown[0], shown[-1]
        first, last = samples[firstIndex], samples[lastIndex]
        went = (SecondOfDay(lastText) - SecondOfDay(firstText)) % 86400
        fewest = (ShownFrom(last) // 1000 - first["after"] // 1000) % 86400
        most = (last["after"] // 1000 - ShownFrom(first) // 1000) % 86400
        self.assertTrue(fewest <= went <= most, "from %s to %s the time shown went on %d s where the local time went "
                        "on %d to %d s:\n%s\n%s" % (firstText, lastText, went, fewest, most, DescribeSample(first),
                                                      DescribeSample(last)))

    def testHeldUpClockCatchesUp(self):
        """The system stops the clock's process for HeldUpSeconds, as a busy machine may hold a
        program up: the clock samples no time meanwhile, so the seconds shown skip, and then it
        shows the local time again. The one rule for the seconds in order accepts that skip,
        which the clock could not avoid, and the time shown after it."""
        clock = StartClock()
        watch = StartWatch(clock)
        try:
            WaitForWatched(watch, 10, "samples before the hold-up")
            os.kill(clock.process.pid, signal.SIGSTOP)
            try:
                time.sleep(HeldUpSeconds)
            finally:
                os.kill(clock.process.pid, signal.SIGCONT)
            resumed = len(WatchedSoFar(watch))

            def ShownAfter():
                return {sample["shows"] for sample in WatchedSoFar(watch)[resumed:]}

            WaitFor(lambda: len(ShownAfter()) >= 3, "two changes of the time shown after the hold-up",
                    seen=lambda: "%s" % sorted(ShownAfter()))
        finally:
            samples = EndWatch(watch)
        shown = [(sample, AssertShowsOneOf(sample, AllowedTimes(sample), "around the hold-up", heldUp=True))
                 for sample in samples]
        shown = [(sample, text) for sample, text in shown if text is not None]
        AssertSecondsInOrder(shown, "around the hold-up")
        steps = [(SecondOfDay(later) - SecondOfDay(earlier)) % 86400 for (_, earlier), (_, later) in
                 zip(shown, shown[1:]) if earlier != later]
        self.assertTrue(any(step > 1 for step in steps), "no second was skipped while the clock was held up for "
                        "%.1f s: %s" % (HeldUpSeconds, [text for _, text in shown]))


if __name__ == "__main__":
    unittest.main(verbosity=2)
