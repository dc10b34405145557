"""The thumbs of the running clock, sampled between its passes: every bar keeps the range
0..10; a lit thumb (page 5) sweeps 0..5 and back by one step per pass, all lit thumbs in step;
a dark thumb (page 1) stands where its segment was last lit.

The clock answers another process's reads only inside its message pump, between two passes,
and the probe sends the 42 reads of a sample together, so one sample shows one moment between
passes. Consecutive samples are usually one pass apart, sometimes none (two reads in the same
pump step) or more (the observer was late). The observer tells the pass count from the sweep:
the fewest passes that carry every lit thumb along its sweep to where it shows. On a busy
machine the answers of one sample may come from several pump steps, some thumbs a pass or
more further than others; no count explains such a torn sample (its passes is -1), however
torn, and it is judged only by what holds at any moment. A clock that moved its thumbs
unevenly would look torn throughout, and one that moved them two steps a pass would never
show two samples one pass apart: the watch waits for twenty such pairs.

The watch lasts until it holds what the tests judge, however slow the machine: every thumb lit
throughout seen at all six places, pairs of samples exactly one pass apart (which a clock that
moves its thumbs two steps a pass never shows), and passes enough to see segments go dark and
light up again."""

import collections

from ClockHarness import (AssertReached, BarIds, Checks, DarkPage, DescribeSample, HungSeconds, LitPage, RunTests,
                          StartClock, Sweep, WatchToward)

# Samples one pass apart to be seen, and passes in all.
SinglePasses = 20
Passes = 40
# A lit thumb's position over the passes of one cycle (tests/support/ExpectedSweep.h).
Wave = Sweep
Cycle = len(Wave)


def PhasesOf(position):
    return {phase for phase in range(Cycle) if Wave[phase] == position}


def Advance(phases, passes, position):
    """The phases that reach position after the given number of passes."""
    return {(phase + passes) % Cycle for phase in phases if Wave[(phase + passes) % Cycle] == position}


def AdvanceWithin(phases, fewest, most, position):
    """The phases that reach position after fewest..most passes."""
    reached = set()
    for passes in range(fewest, most + 1):
        reached |= Advance(phases, passes, position)
    return reached


Goals = {"passes": Passes, "singles": SinglePasses, "positions": 6}
Watched = []


def WatchedSamples():
    """One watch of a freshly started clock, shared by the tests of this file, and its end."""
    if not Watched:
        Watched.extend(WatchToward(StartClock(), 0, HungSeconds, **Goals))
    return Watched


def TestRangesPagesAndPositions():
    samples, watched = WatchedSamples()
    for sample in samples:
        Checks.assertEqual(sample["ok"], 1)
        for barId, (minimum, maximum, page, position) in sample["bars"].items():
            where = "bar %d in %s" % (barId, DescribeSample(sample))
            Checks.assertEqual((minimum, maximum), (0, 10), where)
            Checks.assertIn(page, (LitPage, DarkPage), where)
            Checks.assertIn(position, range(0, 6), where)
    AssertReached(watched, Goals)


def TestThumbsSweepOneStepPerPass():
    samples, watched = WatchedSamples()
    # Per bar: ("lit", phases it may be at) or ("dark", phases it stopped at, or None if unknown).
    state = {}
    for barId, value in samples[0]["bars"].items():
        state[barId] = ("lit", PhasesOf(value[3])) if value[2] == LitPage else ("dark", None)
    passCounts = []
    seenWhileLit = {barId: set() for barId in BarIds}
    for earlier, later in zip(samples, samples[1:]):
        before, after = earlier["bars"], later["bars"]
        pair = "between\n%s\n%s" % (DescribeSample(earlier), DescribeSample(later))
        passes = later["passes"]
        passCounts.append(passes)
        # Of a torn sample, each thumb may be any number of passes on.
        most = passes if passes >= 0 else Cycle - 1
        for barId in BarIds:
            look, phases = state[barId]
            position = after[barId][3]
            if after[barId][2] == LitPage:
                seenWhileLit[barId].add(position)
                if look == "lit" and passes >= 0:
                    moved = Advance(phases, passes, position)
                    Checks.assertTrue(moved, "bar %d is not %d passes on along its sweep " % (barId, passes) + pair)
                    state[barId] = ("lit", moved)
                elif look == "lit":
                    state[barId] = ("lit", PhasesOf(position))
                elif phases is not None:
                    # Lit again: the sweep goes on from where it stopped, at least one pass on.
                    resumed = AdvanceWithin(phases, 1, max(most, 1), position)
                    Checks.assertTrue(resumed, "bar %d did not resume its sweep " % barId + pair)
                    state[barId] = ("lit", PhasesOf(position))
                else:
                    state[barId] = ("lit", PhasesOf(position))
            elif look == "dark":
                Checks.assertEqual(position, before[barId][3], "dark bar %d moved " % barId + pair)
            else:
                # Gone dark: the narrow thumb stays where the last lit pass put it.
                stopped = AdvanceWithin(phases, 0, most, position)
                Checks.assertTrue(stopped, "bar %d moved as it went dark " % barId + pair)
                state[barId] = ("dark", stopped)
    # Pairs one pass apart, in which every thumb took one step: the watch went on until it had
    # seen them; a clock that moves its thumbs two steps a pass would show 2 between them, and
    # one that moves them unevenly, torn samples only.
    counts = sorted(collections.Counter(passCounts).items())
    Checks.assertGreaterEqual(passCounts.count(1), SinglePasses, "pairs of samples by the passes between them "
                              "(-1: torn): %s" % counts)
    print("pairs of samples by the passes between them (-1: torn): %s" % counts)
    # A thumb lit all along covers the whole sweep, both ends included.
    litThroughout = [barId for barId in BarIds if all(sample["bars"][barId][2] == LitPage for sample in samples)]
    Checks.assertTrue(litThroughout)
    for barId in litThroughout:
        Checks.assertEqual(seenWhileLit[barId], set(range(6)), "positions of bar %d" % barId)
    AssertReached(watched, Goals)


if __name__ == "__main__":
    RunTests([TestRangesPagesAndPositions, TestThumbsSweepOneStepPerPass])
