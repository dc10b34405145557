"""The thumbs of the running clock, sampled between its passes: every bar keeps the range of a
segment; a lit thumb (the lit page) sweeps from 0 to the top level and back by one step per
pass, all lit thumbs in step; a dark thumb (the dark page) stands where its segment was last lit
(the numbers: tests/support/ExpectedBars.h and ExpectedSweep.h).

The clock answers another process's reads only in its looks at its queue, between two passes,
and the probe sends the 42 reads of a sample together, so one sample usually shows one moment
between passes. Consecutive samples are usually one pass apart, sometimes none (two samples in
the same look) or more (the observer was late). The observer tells the pass count from the
sweep: the fewest passes that carry every lit thumb along its sweep to where it shows. On a busy
machine the answers of one sample may come from several looks, some thumbs a pass or more
further than others; no count explains such a torn sample (its passes is -1), however torn. It is judged only by what holds at any moment, and the next whole sample is judged
against the last whole one (its since). A clock that moved its thumbs unevenly would look
torn throughout, and one that moved them two steps a pass would never show two samples one
pass apart: the watch waits for twenty such pairs.

The watch lasts until it holds what the tests judge, however slow the machine: every thumb lit
throughout seen at all six places, pairs of samples exactly one pass apart (which a clock that
moves its thumbs two steps a pass never shows), and four changes of the time shown. Three
changes of the seconds' units darken a segment and light again one that went dark, whatever
the second the watch starts at (0 -> 1 darkens a, d, e and f, 1 -> 2 lights a, d and e again;
7 -> 8 -> 9 darkens e, and 9 -> 0 lights it again); the fourth is for a torn sample whose pages
spell a third time, which the watch counts as a change. So a watch sees thumbs stop as their
segment goes dark and resume as it lights again, and the test says how often it judged each;
only where such a change fell between samples that may be torn is it not judged.

The observer also follows the sweep over the whole samples (whole=1, the evidence of one look):
each must be one count of passes on from the last such one, or the watch fails naming both
(ClockHarness.AssertNoSweepFault)."""

import collections
import unittest

from ClockHarness import (AssertReached, BarIds, BarProblems, ClockTestCase, DarkPage, DescribeSample, HungSeconds,
                          LitPage, StartClock, Sweep, TopLevel, WatchToward)

# Samples one pass apart to be seen, and passes in all.
SinglePasses = 20
Passes = 40
# A lit thumb's position over the passes of one cycle (tests/support/ExpectedSweep.h). The
# places below are this test's own reckoning along it, from the bars of each sample: the test
# judges the observer's count of passes (a sample's passes) as well as the thumbs, so it does not
# take the observer's places.
Cycle = len(Sweep)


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


# Whole samples, whose sweep the observer judges strictly.
WholeSamples = 10
Goals = {"passes": Passes, "singles": SinglePasses, "positions": TopLevel + 1, "newSeconds": 4, "whole": WholeSamples}
Watched = []


def WatchedSamples():
    """One watch of a freshly started clock, shared by the tests of this file, and its end."""
    if not Watched:
        Watched.extend(WatchToward(StartClock(), 0, HungSeconds, **Goals))
    return Watched


def SweepStateOf(sample):
    """Where each bar stands in its sweep, as far as the one sample tells: per bar, ("lit", the
    places it may be at) or ("dark", the places it stopped at, or None when not known)."""
    return {barId: ("lit", PhasesOf(value[3])) if value[2] == LitPage else ("dark", None)
            for barId, value in sample["bars"].items()}


class SweepTests(ClockTestCase):
    def testRangesPagesAndPositions(self):
        samples, watched = WatchedSamples()
        for sample in samples:
            self.assertEqual(BarProblems(sample), [], "in " + DescribeSample(sample))
        AssertReached(watched, Goals)

    def testThumbsSweepOneStepPerPass(self):
        samples, watched = WatchedSamples()
        # The sweep as the whole samples show it, from the sample numbered whole.
        whole, state = 0, SweepStateOf(samples[0])
        passCounts = []
        judged = collections.Counter()
        seenWhileLit = {barId: set() for barId in BarIds}
        for index, (earlier, later) in enumerate(zip(samples, samples[1:]), 1):
            for barId in BarIds:
                if later["bars"][barId][2] == LitPage:
                    seenWhileLit[barId].add(later["bars"][barId][3])
                elif earlier["bars"][barId][2] == DarkPage:
                    self.assertEqual(later["bars"][barId][3], earlier["bars"][barId][3], "dark bar %d moved between\n"
                                     "%s\n%s" % (barId, DescribeSample(earlier), DescribeSample(later)))
            passes = later["passes"]
            passCounts.append(passes)
            if passes < 0:
                continue
            if later["since"] != whole:
                # Torn samples in a row: the observer took the sweep afresh from the last of them.
                whole, state = later["since"], SweepStateOf(samples[later["since"]])
            after = later["bars"]
            # Across torn samples the count is known only modulo the sweep's cycle: a thumb may
            # have gone dark or lit again at any pass since.
            most = passes if whole == index - 1 else Cycle - 1
            pair = "between\n%s\n%s" % (DescribeSample(samples[whole]), DescribeSample(later))
            for barId in BarIds:
                look, phases = state[barId]
                position = after[barId][3]
                if after[barId][2] == LitPage:
                    if look == "lit":
                        moved = Advance(phases, passes, position)
                        self.assertTrue(moved, "bar %d is not %d passes on along its sweep " % (barId, passes) + pair)
                        state[barId] = ("lit", moved)
                    elif phases is not None:
                        # Lit again: the sweep goes on from where it stopped, at least one pass on.
                        resumed = AdvanceWithin(phases, 1, max(most, 1), position)
                        self.assertTrue(resumed, "bar %d did not resume its sweep " % barId + pair)
                        judged["resumed as its segment lit again"] += 1
                        state[barId] = ("lit", PhasesOf(position))
                    else:
                        state[barId] = ("lit", PhasesOf(position))
                elif look == "lit":
                    # Gone dark: the narrow thumb stays where the last lit pass put it.
                    stopped = AdvanceWithin(phases, 0, most, position)
                    self.assertTrue(stopped, "bar %d moved as it went dark " % barId + pair)
                    judged["stopped as its segment went dark"] += 1
                    state[barId] = ("dark", stopped)
            whole = index
        # Pairs one pass apart, in which every thumb took one step: the watch went on until it had
        # seen them; a clock that moves its thumbs two steps a pass would show 2 between them, and
        # one that moves them unevenly, torn samples only.
        counts = sorted(collections.Counter(passCounts).items())
        self.assertGreaterEqual(passCounts.count(1), SinglePasses, "pairs of samples by the passes between them "
                                "(-1: torn): %s" % counts)
        print("pairs of samples by the passes between them (-1: torn): %s" % counts)
        print("thumbs judged as their segment changed: %s" % dict(judged))
        # A thumb lit all along covers the whole sweep, both ends included.
        litThroughout = [barId for barId in BarIds if all(sample["bars"][barId][2] == LitPage for sample in samples)]
        self.assertTrue(litThroughout)
        for barId in litThroughout:
            self.assertEqual(seenWhileLit[barId], set(range(TopLevel + 1)), "positions of bar %d" % barId)
        AssertReached(watched, Goals)


if __name__ == "__main__":
    unittest.main(verbosity=2)
