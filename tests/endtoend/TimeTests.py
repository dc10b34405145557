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

from ClockHarness import (AllowedTimes, AssertSecondsInOrder, AssertShowsOneOf, ClockTestCase, DescribeSample, EndWatch,
                          SecondOfDay, ShownFrom, StartClock, StartWatch, TimeText, TornBetween, WaitFor,
                          WaitForWatched, WatchUntil, WatchedSoFar)

NewSeconds = 4
# How long the system holds the clock up in testHeldUpClockCatchesUp: more than two seconds, so
# that at least one whole second passes in which the clock can take no time sample.
HeldUpSeconds = 2.2


def SecondAfter(text, seconds):
    """The time text the given number of seconds after (negative: before) the one given."""
    return TimeText((SecondOfDay(text) + seconds) % 86400 * 1000)


class TimeTests(ClockTestCase):
    def testShowsLocalTime(self):
        clock = StartClock()
        samples = WatchUntil(clock, newSeconds=NewSeconds, whole=NewSeconds)
        # (sample index, time shown) of every sample that shows one time; indices of the torn ones.
        shown = []
        torn = []
        for index, sample in enumerate(samples):
            self.assertEqual(sample["ok"], 1, DescribeSample(sample))
            text = AssertShowsOneOf(sample, AllowedTimes(sample), "the local time")
            if text is not None:
                shown.append((index, text))
            else:
                # Mixed pages may even spell a third time; the watch counted that as a change.
                torn.append(index)
        for index in torn:
            earlier = [text for at, text in shown if at < index]
            later = [text for at, text in shown if at > index]
            context = "\n".join(DescribeSample(sample) for sample in samples[max(index - 1, 0):index + 2])
            # The watch's first or last sample has no neighbour on one side: it may be torn
            # across the change into the second after it, or out of the second before.
            if not earlier and later:
                earlier = [SecondAfter(later[0], -1)]
            elif earlier and not later:
                later = [SecondAfter(earlier[-1], 1)]
            self.assertTrue(earlier and later and earlier[-1] != later[0],
                            "a torn sample away from a change:\n" + context)
            self.assertTrue(TornBetween(samples[index], [earlier[-1], later[0]]),
                            "a torn sample mixes other times than those around it:\n" + context)
            self.assertNotIn(index - 1, torn, "two torn samples at one change:\n" + context)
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
        shown = [(sample, AssertShowsOneOf(sample, AllowedTimes(sample), "around the hold-up")) for sample in samples]
        shown = [(sample, text) for sample, text in shown if text is not None]
        AssertSecondsInOrder(shown, "around the hold-up")
        steps = [(SecondOfDay(later) - SecondOfDay(earlier)) % 86400 for (_, earlier), (_, later) in
                 zip(shown, shown[1:]) if earlier != later]
        self.assertTrue(any(step > 1 for step in steps), "no second was skipped while the clock was held up for "
                        "%.1f s: %s" % (HeldUpSeconds, [text for _, text in shown]))


if __name__ == "__main__":
    unittest.main(verbosity=2)
