"""The thumbs of the running clock, sampled between its passes: every bar keeps the range of a
segment; a lit thumb (the lit page) sweeps from 0 to the top level and back by one step per
pass, all lit thumbs in step; a dark thumb (the dark page) stands where its segment was last lit,
and one whose segment has not been lit since the clock started where a fresh bar stands; a
segment lit for the first time starts its sweep from its start level (the numbers:
tests/support/ExpectedBars.h, ExpectedSweep.h and ExpectedStartLevels.h).

The clock answers another process's reads only in its looks at its queue, between two passes,
and the probe sends the 42 reads of a sample together, so one sample usually shows one moment
between passes. Consecutive samples are usually one pass apart, sometimes none (two samples in
the same look) or more (the observer was late). This test tells the pass count from the sweep
itself, not from the observer: the counts that carry every thumb lit in both samples along the
sweep of ExpectedSweep.h to where it shows. On a busy machine the answers of one sample may come
from several looks, some thumbs a pass or more further than others; no count explains such
a torn sample, however torn. It is judged only by what holds at any moment, and the next sample
that one count carries on is judged against the last such one. Only a sample without the evidence
of one look may be torn (whole=0): two whole samples that no count explains are a sweep
fault. A clock that moved its thumbs unevenly would look torn throughout, and one that
moved them two steps a pass would never show two samples that one pass explains: the test
demands twenty such pairs, and the watch waits for them.

The watch lasts until it holds what the tests judge, however slow the machine: every thumb lit
throughout seen at all six places, pairs of samples exactly one pass apart (which a clock that
moves its thumbs two steps a pass never shows), and four changes of the time shown. Three
changes of the seconds' units darken a segment and light again one that went dark, whatever
the second the watch starts at (0 -> 1 darkens a, d, e and f, 1 -> 2 lights a, d and e again;
7 -> 8 -> 9 darkens e, and 9 -> 0 lights it again); the fourth is for a torn sample whose pages
spell a third time, which the watch counts as a change. So a watch sees thumbs stop as their
segment goes dark and resume as it lights again, and the test says how often it judged each;
only where such a change fell between samples that may be torn is it not judged.

The observer also follows the sweep over the whole samples (whole=1):
each must be one count of passes on from the last such one, or the watch fails naming both
(ClockHarness.AssertNoSweepFault)."""

import collections
import unittest

from ClockHarness import (AssertReached, BarIds, BarProblems, ClockTestCase, DarkPage, DecodeTime, DescribeSample,
                          DescribeStarts, HungSeconds, LitIn, LitPage, SecondOfDay, StartClock, Sweep, SweptFromStart,
                          TimesFromTo, TopLevel, UnlitPosition, WatchToward)
from ReadExpected import ReadPumpSleep
from RealInput import LocalMilliseconds

# Samples one pass apart to be seen, and passes in all.
SinglePasses = 20
Passes = 40
# A lit thumb's position over the passes of one cycle (tests/support/ExpectedSweep.h). The
# places below and the passes between samples are this test's own reckoning along it, from the
# bars of each sample: the test does not take the observer's places or its count of passes.
Cycle = len(Sweep)
# The pump's sleep (tests/support/ExpectedPass.h): a pass of the clock whose queue is empty, as
# it is while nothing is posted to it, lasts at least that long.
# How far apart two whole samples in a row may end for the passes between them to be bounded by
# the counts that carry their thumbs on (MostPasses): the observer's LinkMilliseconds, three
# pump sleeps (tests/observer/ObserverRules.h), on the same premise.
LinkMilliseconds = 3 * ReadPumpSleep()
DayMilliseconds = 86400 * 1000


def PhasesOf(position):
    """The places of the sweep at which a lit thumb shows the position."""
    return {phase for phase in range(Cycle) if Sweep[phase] == position}


def Advance(phases, passes, position):
    """The places that reach position after the given number of passes."""
    return {(phase + passes) % Cycle for phase in phases if Sweep[(phase + passes) % Cycle] == position}


def AdvanceWithin(phases, fewest, most, position):
    """The phases that reach position after fewest..most passes."""
    reached = set()
    for passes in range(fewest, most + 1):
        reached |= Advance(phases, passes, position)
    return reached


# Samples whole, whose sweep the observer judges strictly.
WholeSamples = 10
Goals = {"passes": Passes, "singles": SinglePasses, "positions": TopLevel + 1, "newSeconds": 4, "whole": WholeSamples}
Watched = []


def WatchedSamples():
    """One watch of a freshly started clock, shared by the tests of this file: its samples, its
    end, and the observer's local time (ms of the day) just before the clock was started."""
    if not Watched:
        started = LocalMilliseconds()
        Watched.extend(WatchToward(StartClock(), 0, HungSeconds, **Goals) + (started,))
    return Watched


def SweepStateOf(sample):
    """Where each bar stands in its sweep, as far as the one sample tells: per bar, ("lit", the
    places it may be at) or ("dark", the places it stopped at, or None when not known)."""
    return {barId: ("lit", PhasesOf(value[3])) if value[2] == LitPage else ("dark", None)
            for barId, value in sample["bars"].items()}


def FittingCounts(state, later):
    """The counts of passes, modulo the sweep's cycle, that carry every thumb lit in the state
    and in the later sample from the places the state gives it to where it stands."""
    bars = [barId for barId in BarIds if state[barId][0] == "lit" and later["bars"][barId][2] == LitPage]
    return [passes for passes in range(Cycle)
            if all(Advance(state[barId][1], passes, later["bars"][barId][3]) for barId in bars)]


def CarriedOn(state, later, counts):
    """The places of the thumbs lit in the later sample: carried on by one of the counts from
    where the state puts a thumb lit there too, else those of the place it shows."""
    return {barId: (("lit", set().union(*(Advance(state[barId][1], passes, value[3]) for passes in counts)))
                    if state[barId][0] == "lit" else ("lit", PhasesOf(value[3]))) if value[2] == LitPage else
            ("dark", None) for barId, value in later["bars"].items()}


def MostPasses(earlier, later, counts):
    """The most passes that can lie between two whole samples in a row, or None where they cannot
    be bounded: the largest of the counts that carry the thumbs lit in both on, which are taken
    modulo the sweep's cycle of ten. The later sample's reads leave as the earlier one ends, and
    it was read within LinkMilliseconds of that; ten passes in that time need ten ends of a look,
    each only when none of the 42 readers' reads waits and each followed by the pump's sleep or a
    message taken from the queue: at most two sleeps fit, so eight messages (docs/RELIABILITY.md,
    "Whole readings": the premise of the witness's links)."""
    if not (earlier["whole"] and later["whole"]) or later["n"] != earlier["n"] + 1 or (
            later["after"] - earlier["after"]) % DayMilliseconds >= LinkMilliseconds:
        return None
    return max(counts)


def ShownSeconds(sample):
    """The second of the day that the sample spells, or None when some digit spells no glyph."""
    text = DecodeTime(sample)
    return None if text is None else SecondOfDay(text)


def LitThroughout(earlier, later):
    """1 when a segment lit in both samples was lit in every pass between them: both spell a
    time, the same second or one apart, so that the time shown changed once at most between."""
    first, last = ShownSeconds(earlier), ShownSeconds(later)
    return first is not None and last is not None and (last - first) % 86400 <= 1


class SweepTests(ClockTestCase):
    def testRangesPagesAndPositions(self):
        samples, watched, _ = WatchedSamples()
        for sample in samples:
            self.assertEqual(BarProblems(sample), [], "in " + DescribeSample(sample))
        AssertReached(watched, Goals)

    def testThumbsSweepOneStepPerPass(self):
        """The sweep followed by this test alone, the counts of passes told by the places of
        ExpectedSweep.h, modulo its cycle: over the whole samples, each of
        which one count carries on from the last one, and over all samples that one count
        carries on from the last such sample, the others (torn) set aside. A clock whose thumbs
        go another way along their sweep (a cycle of other places, a turn a pass late, thumbs
        out of step) shows two samples shown whole that no count explains; one whose thumbs go
        two steps a pass shows no pair that one pass explains, since every step flips a place
        between odd and even."""
        samples, watched, _ = WatchedSamples()
        # The places every thumb was seen at while lit, in every sample, the first one too: the
        # watch's goal of positions counts them so.
        seenWhileLit = {barId: {samples[0]["bars"][barId][3]} if samples[0]["bars"][barId][2] == LitPage else set()
                        for barId in BarIds}
        for earlier, later in zip(samples, samples[1:]):
            for barId in BarIds:
                if later["bars"][barId][2] == LitPage:
                    seenWhileLit[barId].add(later["bars"][barId][3])
                elif earlier["bars"][barId][2] == DarkPage:
                    self.assertEqual(later["bars"][barId][3], earlier["bars"][barId][3], "dark bar %d moved between\n"
                                     "%s\n%s" % (barId, DescribeSample(earlier), DescribeSample(later)))
        # The sweep over the whole samples (proven), each answered in
        # one look: one count of passes carries every thumb lit in it and in the last such
        # sample from the places that those samples put it at to where it stands.
        proven, provenState = None, None
        # The sweep from the last sample that one count carried on (base), and where it put each
        # thumb; samples that no count carries on (torn: read over several looks) are set
        # aside.
        base, state = samples[0], SweepStateOf(samples[0])
        counted = collections.Counter()
        onePass = 0
        judged = collections.Counter()
        for later in samples:
            if later["whole"]:
                if proven is not None and LitThroughout(proven, later):
                    provenCounts = FittingCounts(provenState, later)
                    self.assertTrue(provenCounts, "the thumbs did not move along their sweep together: no count of "
                                    "passes carries every thumb lit in both to where it stands, between two samples "
                                    "whole,\n%s\n%s" % (DescribeSample(proven),
                                                                               DescribeSample(later)))
                    provenState = CarriedOn(provenState, later, provenCounts)
                else:
                    provenState = SweepStateOf(later)
                proven = later
            if later is samples[0]:
                continue
            if not LitThroughout(base, later):
                # A segment lit in both may have gone dark and lit again between: taken afresh.
                base, state = later, SweepStateOf(later)
                continue
            counts = FittingCounts(state, later)
            pair = "between\n%s\n%s" % (DescribeSample(base), DescribeSample(later))
            if not counts:
                counted[-1] += 1
                if later["whole"]:
                    # The base was read over several looks after all: taken afresh.
                    base, state = later, SweepStateOf(later)
                continue
            counted[counts[0]] += 1
            if 1 in counts:
                onePass += 1
            # Lit again, or gone dark, some pass since: no more passes than lie between the two.
            most = MostPasses(base, later, counts)
            after = later["bars"]
            for barId in BarIds:
                look, phases = state[barId]
                position = after[barId][3]
                if after[barId][2] == LitPage:
                    if look == "lit":
                        state[barId] = ("lit", set().union(*(Advance(phases, passes, position) for passes in counts)))
                    elif phases is not None and most is not None:
                        # Lit again: the sweep goes on from where it stopped, at least one pass on.
                        resumed = AdvanceWithin(phases, 1, max(most, 1), position)
                        self.assertTrue(resumed, "bar %d did not resume its sweep " % barId + pair)
                        judged["resumed as its segment lit again"] += 1
                        state[barId] = ("lit", PhasesOf(position))
                    else:
                        state[barId] = ("lit", PhasesOf(position))
                elif look == "lit" and most is not None:
                    # Gone dark: the narrow thumb stays where the last lit pass put it.
                    stopped = AdvanceWithin(phases, 0, most, position)
                    self.assertTrue(stopped, "bar %d moved as it went dark " % barId + pair)
                    judged["stopped as its segment went dark"] += 1
                    state[barId] = ("dark", stopped)
                elif look == "lit":
                    state[barId] = ("dark", None)
            base = later
        # The behaviour itself: the observer reads the clock about once a pass, and a clock whose
        # thumbs take one step a pass then shows pairs that one pass explains; one whose thumbs
        # take two steps a pass shows none, and one whose thumbs go out of step only torn samples.
        counts = sorted(counted.items())
        print("pairs of samples by the fewest passes that carry them on (-1: none, set aside): %s; one pass explains "
              "%d" % (counts, onePass))
        print("thumbs judged as their segment changed: %s" % dict(judged))
        self.assertGreaterEqual(onePass, SinglePasses, "pairs of samples that one pass explains, every thumb one step "
                                "along its sweep; by the fewest passes that carry them on (-1: none): %s" % counts)
        # A thumb lit all along covers the whole sweep, both ends included.
        litThroughout = [barId for barId in BarIds if all(sample["bars"][barId][2] == LitPage for sample in samples)]
        self.assertTrue(litThroughout)
        for barId in litThroughout:
            self.assertEqual(seenWhileLit[barId], set(range(TopLevel + 1)), "positions of bar %d" % barId)
        AssertReached(watched, Goals)

    def testBarsAsTheClockStarts(self):
        """The bars of a freshly started clock, from its first sample on. A bar whose segment no
        time since the clock started has lit stands at the dark page where every bar stands
        until its segment is first lit (ExpectedBars.h), in every sample, torn or not. The
        segments that the same second first lit and that every second since has lit started
        their sweep in one pass, each from its start level on its way up
        (ExpectedStartLevels.h); so in a whole sample one count of passes
        puts every one of them where it stands (SweptFromStart, as the carry test judges the
        segments a carry lights). A sample read before the clock's first pass shows every bar
        as the window made it, dark at that place."""
        samples, watched, started = WatchedSamples()
        late = (samples[0]["before"] - started) % DayMilliseconds
        self.assertLess(late, 2 * HungSeconds * 1000, "the observer's first read came %d ms after the clock was "
                        "started: its time is not the test's" % late)
        passed = False
        judged = 0
        for sample in samples:
            since = TimesFromTo(started, sample["after"])
            for barId in sorted(set(BarIds) - LitIn(since)):
                self.assertEqual(sample["bars"][barId][2:], (DarkPage, UnlitPosition), "bar %d, which no time since "
                                 "the clock started at %s lit, shows page/place %d/%d where a bar not lit yet stands "
                                 "at %d/%d: %s" % (barId, since[0], sample["bars"][barId][2], sample["bars"][barId][3],
                                                   DarkPage, UnlitPosition, DescribeSample(sample)))
            unmade = all(value[2:] == (DarkPage, UnlitPosition) for value in sample["bars"].values())
            if unmade and not passed:
                judged += sample["whole"]
                continue
            passed = True
            shown = DecodeTime(sample)
            if not sample["whole"] or shown is None:
                continue
            self.assertIn(shown, since, "a sample shows a time from before the clock started at %s: %s" % (
                since[0], DescribeSample(sample)))
            times = since[:since.index(shown) + 1]
            # Each bar lit in the time shown, by the first of the seconds since the start from
            # which every one has lit it; a bar lit before that too went dark and lit again, and
            # is left to testThumbsSweepOneStepPerPass.
            lit = [LitIn([text]) for text in times]
            together = collections.defaultdict(list)
            for barId in lit[-1]:
                first = len(times) - 1
                while first > 0 and barId in lit[first - 1]:
                    first -= 1
                if not any(barId in earlier for earlier in lit[:first]):
                    together[first].append(barId)
            for first, bars in sorted(together.items()):
                self.assertTrue(SweptFromStart(sample, bars), "the segments that %s first lit since the clock started "
                                "at %s did not sweep from their start levels in one pass: no count of passes puts "
                                "every one where it stands (%s): %s" % (times[first], since[0],
                                                                        DescribeStarts(sample, bars),
                                                                        DescribeSample(sample)))
            judged += 1
        AssertReached(watched, Goals)
        self.assertGreaterEqual(judged, WholeSamples, "whole samples that spelled a time, judged")


if __name__ == "__main__":
    unittest.main(verbosity=2)
