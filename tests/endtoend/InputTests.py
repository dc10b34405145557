"""Real mouse and keyboard input on the running clock (xdotool on the test display): clicks,
holds and drags on its bars move no thumb for good, and keys change no bar.

After an action the clock is watched until it has made passes enough to show it (every thumb
lit throughout seen at three places at least). The time shown may change meanwhile: a bar that
the time lit and darkened again since it was read may rightly stand elsewhere, and proves
nothing about the action."""

import unittest

from ClockHarness import (AfterAPass, AssertShowsOneOf, BarIds, BarsAsSample, ClockTestCase, CursorAt, DarkPage,
                          FindWindow, HoldButton, IsVertical, LitIn, LitPage, Look, Middle, PointOn, Press, ReadBars,
                          StartClock, TimeText, TimesBetween, TimesFromTo, WaitFor, WaitForCapture,
                          WaitUntilInputHandled, WatchUntil, Xdotool)

# What a watch after an action waits for: passes, and places of every thumb lit throughout.
WatchedPasses = 5
WatchedPositions = 3
# How long the button is held on a bar while the clock is watched: past a change of the second.
HoldSeconds = 1.3
Attempts = 3

# Digits whose segments change least often first: hour tens, minute tens, hour units, minute
# units, then the seconds' tens. The seconds' units are left out: a bar of theirs changes with
# the time before a click on it can be judged.
StableDigits = [1, 3, 2, 4, 5]


def PickBar(bars, page, vertical):
    for digit in StableDigits:
        for segment in range(1, 8):
            bar = bars[1000 + 10 * digit + segment]
            if bar["page"] == page and IsVertical(bar) == vertical:
                return bar
    return None


def ReadBarsWithOne(clock, page, vertical, context):
    """Reads the bars until one of the kind is there: some times have none (22:22:35 has no
    dark horizontal bar), and the seconds' tens bring one within twenty seconds."""
    read = []

    def Found():
        read[:] = [ReadBars(clock)]
        return PickBar(read[0], page, vertical) is not None

    WaitFor(Found, "a bar for " + context)
    return read[0]


def ThumbCentre(bar):
    """Where the platform draws the thumb: its length is track x page / 11 and its offset
    (track - length) x position / largest position."""
    length = (bar["bottom"] - bar["top"]) if IsVertical(bar) else (bar["right"] - bar["left"])
    track = length - 2 * bar["arrow"]
    thumb = track * bar["page"] / 11.0
    largest = bar["max"] - bar["min"] - max(bar["page"] - 1, 0)
    along = bar["arrow"] + (track - thumb) * bar["pos"] / largest + thumb / 2
    if IsVertical(bar):
        return Middle(bar["left"], bar["right"]), int(bar["top"] + along)
    return int(bar["left"] + along), Middle(bar["top"], bar["bottom"])


def WatchAfter(clock):
    return WatchUntil(clock, passes=WatchedPasses, positions=WatchedPositions)


def AssertAsTheProgramSetsIt(self, barId, bars, samples, context):
    """Returns 0 when the segment changed between lit and dark since the bars were read (the
    case proves nothing then: a dark bar that the time lit meanwhile may stand at another
    level); fails when the bar's thumb is not where the program puts it."""
    before = bars[barId]
    pages = {sample["bars"][barId][2] for sample in samples}
    if pages != {before["page"]}:
        return 0
    if before["page"] == DarkPage and barId in LitIn(TimesBetween(BarsAsSample(bars), samples[-1])):
        return 0
    positions = [sample["bars"][barId][3] for sample in samples]
    if before["page"] == DarkPage:
        self.assertEqual(set(positions), {before["pos"]}, "dark bar %d after %s" % (barId, context))
    else:
        self.assertTrue(set(positions) <= set(range(6)), "lit bar %d after %s: %s" % (barId, context, positions))
        self.assertGreaterEqual(len(set(positions)), WatchedPositions,
                                "lit bar %d stands still after %s" % (barId, context))
    return 1


ClickCases = [
    (DarkPage, True, "arrow"),
    (DarkPage, True, "track"),
    (DarkPage, False, "arrow"),
    (DarkPage, False, "track"),
    (LitPage, True, "arrow"),
    (LitPage, True, "track"),
    (LitPage, False, "arrow"),
    (LitPage, False, "track"),
]


def TestScreenCoordinatesAreXCoordinates(self):
    clock = StartClock()
    bars = ReadBars(clock)
    for barId in (1011, 1067):
        point = (Middle(bars[barId]["left"], bars[barId]["right"]), Middle(bars[barId]["top"], bars[barId]["bottom"]))
        Xdotool("mousemove", *point)
        # The desktop takes the pointer's motion from X a moment later.
        WaitFor(lambda: CursorAt() == point,
                "the pointer reaching %s" % (point,), seen=lambda: "the cursor at %d,%d" % CursorAt())


def TestClicksLeaveThumbsWhereTheProgramPutsThem(self):
    clock = StartClock()
    for page, vertical, part in ClickCases:
        context = "a click on the %s of a %s %s bar" % (part, "lit" if page == LitPage else "dark",
                                                        "vertical" if vertical else "horizontal")
        proved = False
        for attempt in range(Attempts):
            bars = ReadBarsWithOne(clock, page, vertical, context)
            bar = PickBar(bars, page, vertical)
            Press(clock, bar, PointOn(bar, part))
            Xdotool("mouseup", 1)
            self.assertEqual(WaitForCapture(clock, 0), 0, "the bar kept the capture after " + context)
            samples = WatchAfter(clock)
            if AssertAsTheProgramSetsIt(self, bar["id"], bars, samples, context):
                for barId in BarIds:
                    if bars[barId]["page"] == DarkPage:
                        AssertAsTheProgramSetsIt(self, barId, bars, samples, context)
                proved = True
                break
        self.assertTrue(proved, "the time changed the clicked bar in every attempt of %s" % context)
    self.assertIsNone(clock.process.poll())


def CaughtUp(self, held, after):
    """The samples a pass after the first one after the release: the first pass after it still
    shows the time taken before the press; every later one shows a time sampled after the
    release, that is after the last sample of the hold."""
    self.assertTrue(after, "the thumbs did not move again after the release")
    moved = [index for index, sample in enumerate(after) if Look(sample) != Look(after[0])]
    self.assertTrue(moved, "no pass after the first one after the release")
    caughtUp = after[moved[0]:]
    for sample in caughtUp:
        AssertShowsOneOf(sample, TimesFromTo(held[-1]["before"], sample["after"]),
                         "the time shown did not catch up after the release")
    return caughtUp


def SweptAfterRelease(barId):
    """What the watch after a release waits for: passes, and the lit bar seen at places enough
    (or no longer lit)."""
    def Enough(samples):
        # One place more than judged: the samples of the first pass after the release, all at
        # one place, are not judged.
        positions = {sample["bars"][barId][3] for sample in samples if sample["bars"][barId][2] == LitPage}
        return len(AfterAPass(samples)) >= WatchedPasses and (
            len(positions) > WatchedPositions or any(sample["bars"][barId][2] != LitPage for sample in samples))
    return Enough


def TestHoldingTheButtonStopsEveryThumbAndTheTime(self):
    clock = StartClock()
    bars = ReadBars(clock)
    bar = PickBar(bars, LitPage, True) or PickBar(bars, LitPage, False)
    before, held, after = HoldButton(clock, bar, PointOn(bar, "track"), HoldSeconds, SweptAfterRelease(bar["id"]))
    # The observer's time went on past a new second meanwhile; the clock's stayed at the
    # time of the press.
    self.assertNotEqual(TimeText(held[0]["before"]), TimeText(held[-1]["after"]))
    self.assertTrue(before, "no sample before the press")
    AssertShowsOneOf(held[0], TimesBetween(before[-1], held[0]), "while the button was held")
    caughtUp = CaughtUp(self, held, after)
    AssertAsTheProgramSetsIt(self, bar["id"], {bar["id"]: {"page": LitPage, "pos": None}}, caughtUp, "the release")


def TestDraggedThumbSnapsBack(self):
    clock = StartClock()
    for vertical in (True, False):
        bars = ReadBarsWithOne(clock, DarkPage, vertical, "a drag")
        bar = PickBar(bars, DarkPage, vertical)
        start = ThumbCentre(bar)
        far = PointOn(bar, "track")
        Press(clock, bar, start)
        try:
            # In steps, as a hand would move it, to the far end of the track.
            for step in range(1, 5):
                Xdotool("mousemove", *(start[axis] + (far[axis] - start[axis]) * step // 4 for axis in (0, 1)))
            WaitFor(lambda: ReadBars(clock)[bar["id"]]["trackpos"] > bar["pos"], "the thumb following the pointer",
                    seen=lambda: "its track position %d" % ReadBars(clock)[bar["id"]]["trackpos"])
            dragged = ReadBars(clock)[bar["id"]]
        finally:
            Xdotool("mouseup", 1)
        self.assertEqual(dragged["pos"], bar["pos"], "the position changed during the drag")
        self.assertEqual(WaitForCapture(clock, 0), 0, "the bar kept the capture after the drop")
        after = ReadBars(clock)
        dropped = after[bar["id"]]
        if dropped["page"] == DarkPage and bar["id"] not in LitIn(TimesBetween(BarsAsSample(bars),
                                                                               BarsAsSample(after))):
            self.assertEqual((dropped["pos"], dropped["trackpos"]), (bar["pos"], bar["pos"]),
                             "the thumb did not go back after the drop")


def TestKeysChangeNoBar(self):
    # The keys go to the window that has the focus: a bar, or the dialog itself (which one the
    # platform's dialog processing picks first differs from run to run under Wine).
    clock = StartClock()
    window = FindWindow(clock)
    bars = ReadBars(clock)
    focused = [bar["id"] for bar in bars.values() if bar["hwnd"] == window["focus"]]
    context = "keys with the focus on %s" % (("bar %d" % focused[0]) if focused else "0x%x" % window["focus"])
    Xdotool("mousemove", Middle(window["left"], window["right"]), Middle(window["top"], window["clienttop"]))
    for key in ("Down", "Up", "Next", "Prior", "End", "Home", "Right", "Left", "space"):
        Xdotool("key", key)
    WaitUntilInputHandled(clock)
    samples = WatchAfter(clock)
    for barId in BarIds:
        AssertAsTheProgramSetsIt(self, barId, bars, samples, context)
    self.assertIsNone(clock.process.poll(), context)


class InputTests(ClockTestCase):
    testScreenCoordinatesAreXCoordinates = TestScreenCoordinatesAreXCoordinates
    testClicksLeaveThumbsWhereTheProgramPutsThem = TestClicksLeaveThumbsWhereTheProgramPutsThem
    testHoldingTheButtonStopsEveryThumbAndTheTime = TestHoldingTheButtonStopsEveryThumbAndTheTime
    testDraggedThumbSnapsBack = TestDraggedThumbSnapsBack
    testKeysChangeNoBar = TestKeysChangeNoBar


if __name__ == "__main__":
    unittest.main(verbosity=2)
