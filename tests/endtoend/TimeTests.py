"""The running clock shows the local time: the six digits read from the 42 bars' pages
(5 lit, 1 dark) match the observer's own local time, second by second."""

from ClockHarness import (AllowedTimes, BarIds, Checks, DarkPage, DecodeTime, DescribeSample, GlyphTable, LitPage,
                          RunTests, StartClock, Watch)

WatchSeconds = 3.5


def PagesOfTime(text):
    pages = []
    for digit in text:
        pages += [LitPage if lit else DarkPage for lit in GlyphTable[digit]]
    return dict(zip(BarIds, pages))


def TornBetween(sample, times):
    """1 when every bar shows the page of one of the times: a read that a new second's first
    pass cut in two; such a read shows no single time."""
    candidates = [PagesOfTime(text) for text in times]
    return all(any(sample["bars"][barId][2] == pages[barId] for pages in candidates) for barId in BarIds)


def TestShowsLocalTime():
    clock = StartClock()
    samples = Watch(clock, 0, WatchSeconds)
    Checks.assertGreater(len(samples), 20, "the clock answered too few reads")
    shown = []
    torn = []
    for sample in samples:
        Checks.assertEqual(sample["ok"], 1, DescribeSample(sample))
        allowed = AllowedTimes(sample)
        text = DecodeTime(sample)
        if text in allowed:
            shown.append(text)
        elif text is None and len(allowed) > 1 and TornBetween(sample, allowed):
            torn.append(sample)
        else:
            Checks.fail("shows %s where the local time is one of %s:\n%s" % (text, allowed, DescribeSample(sample)))
    # Every second of the watch shows up, in order, none skipped.
    seconds = sorted(set(shown), key=shown.index)
    Checks.assertGreaterEqual(len(seconds), 4, "seconds shown: %s" % seconds)
    values = [int(text[:2]) * 3600 + int(text[2:4]) * 60 + int(text[4:]) for text in seconds]
    steps = [(later - earlier) % 86400 for earlier, later in zip(values, values[1:])]
    Checks.assertEqual(steps, [1] * len(steps), "seconds shown: %s" % seconds)
    Checks.assertLessEqual(len(torn), 2, "\n".join(DescribeSample(sample) for sample in torn))


if __name__ == "__main__":
    RunTests([TestShowsLocalTime])
