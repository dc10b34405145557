"""Real user input on the test display (xdotool): clicks on both arrows and the track of every
bar, thumbs of a lit and of a dark bar dragged and dropped away from their bars, a button held
on a bar for two seconds, and Escape, Enter and Alt+F4 on the active window. No thumb may move
for good, the clock must show the time throughout, and Alt+F4 must end it with exit code 0.

Each action is followed by a click that shows the clock has handled all input before it, and
then by a watch of passes enough to judge the bars; the time shown may change meanwhile, and a
bar that it lit since the last look may rightly stand elsewhere."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "endtoend"))

from ClockHarness import (AfterAPass, AllowedTimes, AssertShowsOneOf, BarIds, ClockTestCase, CursorAt, DarkPage,
                          DecodeTime, DescribeSample, FindWindow, HoldButton, HungSeconds, IsVertical, LitIn, LitPage,
                          Look, Maximum, Middle, Minimum, Press, ReadBars, StartClock, TimeText, TimesBetween,
                          TimesFromTo, TopLevel, WaitExit, WaitFor, WaitForCapture, WaitUntilInputHandled, WatchUntil,
                          Xdotool)

# The digits whose segments change least often: hour tens, minute tens, hour units.
StableDigits = [1, 3, 2, 4]
# What a watch after an action waits for: passes, and places of every thumb lit throughout.
WatchedPasses = 5
WatchedPositions = 3
HoldSeconds = 2.0


def RuleProblems(sample):
    """What in one sample breaks the clock's rules for its bars."""
    problems = []
    for barId, (minimum, maximum, page, position) in sample["bars"].items():
        if (minimum, maximum) != (Minimum, Maximum):
            problems.append("bar %d has the range %d..%d" % (barId, minimum, maximum))
        if page not in (LitPage, DarkPage):
            problems.append("bar %d has the page %d" % (barId, page))
        if not 0 <= position <= TopLevel:
            problems.append("bar %d stands at %d" % (barId, position))
    return problems


def AssertSound(self, clock, before, context):
    """After the user's action: the rules hold, the time is shown, lit thumbs sweep, and every bar
    that was dark before and that the time has not lit since stands where it stood."""
    WaitUntilInputHandled(clock)
    samples = WatchUntil(clock, passes=WatchedPasses, positions=WatchedPositions)
    self.assertIsNone(clock.process.poll(), "the clock ended after " + context)
    for sample in samples:
        self.assertEqual(RuleProblems(sample), [], "after %s: %s" % (context, DescribeSample(sample)))
    for sample in AfterAPass(samples):
        AssertShowsOneOf(sample, AllowedTimes(sample), "after " + context)
    lit = LitIn(TimesBetween(before, samples[-1]))
    for barId in BarIds:
        if barId in lit or before["bars"][barId][2] != DarkPage:
            continue
        positions = {sample["bars"][barId][3] for sample in samples}
        self.assertEqual(positions, {before["bars"][barId][3]}, "dark bar %d moved after %s" % (barId, context))
    litPositions = {(barId, sample["bars"][barId][3]) for sample in samples for barId in BarIds
                    if sample["bars"][barId][2] == LitPage}
    self.assertGreater(len(litPositions), len({barId for barId, _ in litPositions}),
                       "no lit thumb sweeps after " + context)


def Along(bar, offset):
    """The screen point on the bar's centre line at offset pixels from its start (negative: from
    its end)."""
    if IsVertical(bar):
        y = bar["top"] + offset if offset >= 0 else bar["bottom"] + offset
        return Middle(bar["left"], bar["right"]), y
    x = bar["left"] + offset if offset >= 0 else bar["right"] + offset
    return x, Middle(bar["top"], bar["bottom"])


def Length(bar):
    return (bar["bottom"] - bar["top"]) if IsVertical(bar) else (bar["right"] - bar["left"])


def ThumbOffset(bar, position):
    """Where the platform draws the middle of the thumb: it is track x page / 11 long and starts
    (track - length) x position / largest position after the first arrow."""
    track = Length(bar) - 2 * bar["arrow"]
    thumb = max(track * bar["page"] // 11, 6)
    largest = bar["max"] - bar["min"] - bar["page"] + 1
    return bar["arrow"] + (track - thumb) * position // largest + thumb // 2


def PickBar(bars, page):
    for digit in StableDigits:
        for segment in range(1, 8):
            bar = bars[1000 + 10 * digit + segment]
            if bar["page"] == page:
                return bar
    return None


def SampleNow(clock):
    return WatchUntil(clock, passes=WatchedPasses)[-1]


def PointerOverCaption(clock):
    window = FindWindow(clock)
    # Without a window manager the keyboard goes to the X window under the pointer.
    Xdotool("mousemove", Middle(window["left"], window["right"]), Middle(window["top"], window["clienttop"]))
    return window


def TestScreenCoordinatesAreXCoordinates(self):
    clock = StartClock()
    for point in ((0, 0), (321, 222), (1599, 899)):
        Xdotool("mousemove", *point)
        # The desktop takes the pointer's motion from X a moment later.
        WaitFor(lambda: CursorAt() == point,
                "the pointer reaching %s (the Wine desktop does not sit at 0,0?)" % (point,),
                seen=lambda: "the cursor at %d,%d" % CursorAt())


def TestClicksOnBothArrowsAndTheTrackOfEveryBar(self):
    clock = StartClock()
    before = SampleNow(clock)
    bars = ReadBars(clock)
    chain = []
    for barId in BarIds:
        bar = bars[barId]
        arrow = bar["arrow"]
        # Both arrows, and the track's last unit before the far arrow, which no thumb covers:
        # a lit thumb's largest position is 6 and the clock never puts one beyond 5.
        for offset in (arrow // 2, -(arrow // 2), -(arrow + 3)):
            # Paced at about two passes of the clock, one for the move and one for the press.
            chain += ["mousemove"] + [str(value) for value in Along(bar, offset)]
            chain += ["mousedown", "1", "mouseup", "1", "sleep", "0.05"]
    Xdotool(*chain)
    # The clicks may still be queued on a busy machine; AssertSound's own click comes after them
    # and, once handled, leaves no window holding the capture.
    AssertSound(self, clock, before, "%d clicks on the arrows and the tracks of all 42 bars" % (3 * len(BarIds)))


def ThumbCovers(bar, position, offset):
    """1 when the thumb at that position covers the point offset pixels from the bar's start,
    with a few pixels to spare on both sides."""
    track = Length(bar) - 2 * bar["arrow"]
    thumb = max(track * bar["page"] // 11, 6)
    middle = ThumbOffset(bar, position)
    return abs(offset - middle) <= thumb // 2 - 3


def GrabThumb(self, clock, page):
    """Presses the left button on the thumb of a lit or dark bar and drags it towards the far end
    of its track; returns the bar as it was and as it is during the drag. A lit thumb moves on
    every pass, so a press may land beside it: while the button is held no pass runs, so the
    bar read then shows where the thumb stood when the press came; if that is not under the
    pointer, the button is let go and pressed again."""
    for attempt in range(8):
        bar = PickBar(ReadBars(clock), page)
        if bar is None:
            return None, None
        position = bar["pos"] if page == DarkPage else 2
        Press(clock, bar, Along(bar, ThumbOffset(bar, position)))
        pressed = ReadBars(clock)[bar["id"]]
        if pressed["page"] == bar["page"] and ThumbCovers(pressed, pressed["pos"], ThumbOffset(bar, position)):
            for step in (0.5, 1.0):
                end = Along(bar, -bar["arrow"] - 2)
                start = Along(bar, ThumbOffset(bar, position))
                Xdotool("mousemove", int(start[0] + (end[0] - start[0]) * step),
                        int(start[1] + (end[1] - start[1]) * step))
            WaitFor(lambda: ReadBars(clock)[bar["id"]]["trackpos"] != pressed["pos"],
                    "the thumb of bar %d following the pointer" % bar["id"],
                    seen=lambda: "its track position %d" % ReadBars(clock)[bar["id"]]["trackpos"])
            return pressed, ReadBars(clock)[bar["id"]]
        Xdotool("mouseup", "1")
        self.assertEqual(WaitForCapture(clock, 0), 0, "bar %d kept the capture" % bar["id"])
    self.fail("no press caught the thumb of a %s bar" % ("lit" if page == LitPage else "dark"))


def TestDraggedThumbsDroppedElsewhereGoBack(self):
    clock = StartClock()
    window = FindWindow(clock)
    for page in (DarkPage, LitPage):
        kind = "lit" if page == LitPage else "dark"
        before = SampleNow(clock)
        bar, dragged = GrabThumb(self, clock, page)
        if bar is None:
            print("no %s bar in the hour and minute digits to drag" % kind)
            continue
        # Dropped on the window's empty bottom edge, away from every bar.
        Xdotool("mousemove", Middle(window["left"], window["right"]), window["clientbottom"] - 4, "mouseup", "1")
        self.assertEqual(WaitForCapture(clock, 0), 0, "the drop did not end the drag")
        dropped = ReadBars(clock)[bar["id"]]
        if page == DarkPage:
            self.assertEqual((dropped["pos"], dropped["trackpos"]), (bar["pos"], bar["pos"]),
                             "the dark thumb of bar %d did not go back" % bar["id"])
        elif dropped["page"] == LitPage:
            self.assertIn(dropped["pos"], range(TopLevel + 1), "the lit thumb of bar %d" % bar["id"])
            self.assertEqual(dropped["trackpos"], dropped["pos"], "the lit thumb of bar %d" % bar["id"])
        AssertSound(self, clock, before, "a %s thumb dragged along bar %d and dropped elsewhere" % (kind, bar["id"]))


def TestButtonHeldTwoSecondsStopsThumbsAndTime(self):
    clock = StartClock()
    bar = ReadBars(clock)[1011]
    before, held, after = HoldButton(clock, bar, Along(bar, bar["arrow"] // 2), HoldSeconds,
                                     lambda samples: len(AfterAPass(samples)) >= WatchedPasses)
    heldFor = held[-1]["after"] - held[0]["before"]
    self.assertNotEqual(TimeText(held[-1]["after"]), DecodeTime(held[-1]), "the time went on while held")
    self.assertTrue(after, "nothing moved after the release")
    # The first pass after the release still shows the time taken before the press; every
    # sample at least a pass later shows a time sampled after the last sample of the hold.
    later = [sample for sample in after if Look(sample) != Look(after[0])]
    self.assertTrue(later, "no pass after the first one after the release")
    for sample in after[after.index(later[0]):]:
        AssertShowsOneOf(sample, TimesFromTo(held[-1]["before"], sample["after"]),
                         "the time shown did not catch up after the release")
    print("held %d ms; the time shown caught up %d ms after the thumbs moved again" % (
        heldFor, later[0]["before"] - after[0]["before"]))


def TestEscapeAndEnterDoNothingAltF4Ends(self):
    clock = StartClock()
    window = PointerOverCaption(clock)
    self.assertEqual((window["active"], window["foreground"]), (clock.window, clock.window),
                     "the clock window is not the active window")
    before = SampleNow(clock)
    for key in ("Escape", "Return", "Escape", "KP_Enter", "Return"):
        Xdotool("key", key)
    AssertSound(self, clock, before, "Escape and Enter")
    self.assertEqual(FindWindow(clock)["visible"], 1, "the window went away on Escape or Enter")
    PointerOverCaption(clock)
    Xdotool("key", "alt+F4")
    self.assertEqual(WaitExit(clock, HungSeconds), 0, "Alt+F4 did not end the clock with exit code 0")


class UserInput(ClockTestCase):
    testScreenCoordinatesAreXCoordinates = TestScreenCoordinatesAreXCoordinates
    testClicksOnBothArrowsAndTheTrackOfEveryBar = TestClicksOnBothArrowsAndTheTrackOfEveryBar
    testDraggedThumbsDroppedElsewhereGoBack = TestDraggedThumbsDroppedElsewhereGoBack
    testButtonHeldTwoSecondsStopsThumbsAndTime = TestButtonHeldTwoSecondsStopsThumbsAndTime
    testEscapeAndEnterDoNothingAltF4Ends = TestEscapeAndEnterDoNothingAltF4Ends


if __name__ == "__main__":
    unittest.main(verbosity=2)
