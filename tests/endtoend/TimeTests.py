"""The running clock shows the local time: the six digits that the observer reads from the 42
bars' pages (lit or dark) match its own local time, second by second.

The watch lasts until the time shown has changed four times, however slow the machine. Each
sample is judged by the one rule for the time shown (AssertShowsOneOf): a sample shown whole by
its timing shows exactly one allowed second. One whose timing allows that the first pass of a
new second cut its reads in two may show no single time; such a torn sample (its pages may even
spell a third time) can only lie where the time shown changes, between a sample of the second
before and one of the second after, one at most per change."""

import unittest

from ClockHarness import (AllowedTimes, AssertShowsOneOf, ClockTestCase, DescribeSample, SecondOfDay, StartClock,
                          TimeText, TornBetween, WatchUntil)

NewSeconds = 4


class TimeTests(ClockTestCase):
    def testShowsLocalTime(self):
        clock = StartClock()
        samples = WatchUntil(clock, newSeconds=NewSeconds)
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
            self.assertTrue(earlier and later and earlier[-1] != later[0],
                            "a torn sample away from a change:\n" + context)
            self.assertTrue(TornBetween(samples[index], [earlier[-1], later[0]]),
                            "a torn sample mixes other times than those around it:\n" + context)
            self.assertNotIn(index - 1, torn, "two torn samples at one change:\n" + context)
        # Every second of the watch shows up, in order, none skipped. Only where the observer looked
        # away for longer than a second may one pass unseen, or where the clock was behind: a sample
        # that shows a second older than the one in which its read began saw a clock held up (on a
        # busy machine a pass may wait more than a second), whose next sample of the time may lie
        # as many seconds on. A sample is allowed to show such a second only where the watch cannot
        # yet tell that the clock had passes since (AllowedTimes), so a clock that skips seconds
        # is still told by the samples around its skips.
        changes = [(earlier, later) for earlier, later in zip(shown, shown[1:]) if earlier[1] != later[1]]
        self.assertGreaterEqual(len(changes), NewSeconds - len(torn), "seconds shown: %s" % [text for _, text in shown])
        for (first, text), (second, nextText) in changes:
            step = (SecondOfDay(nextText) - SecondOfDay(text)) % 86400
            away = samples[second]["before"] - samples[first]["after"]
            behind = (SecondOfDay(TimeText(samples[first]["before"])) - SecondOfDay(text)) % 86400
            self.assertTrue(step == 1 or (1 < step < 10 and (away > (step - 1) * 1000 or step - 1 <= behind)),
                            "from %s to %s between\n%s\n%s" % (text, nextText, DescribeSample(samples[first]),
                                                               DescribeSample(samples[second])))


if __name__ == "__main__":
    unittest.main(verbosity=2)
