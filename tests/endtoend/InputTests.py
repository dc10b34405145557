"""Real mouse and keyboard input on the running clock (xdotool on the test display), one table
per action: where the pointer goes, clicks, drags, the button held, keys typed, and the click
on the close button. No thumb may move for good, the clock shows the time throughout, a held
button stops every thumb and the time, and only Alt+F4 and the close button end the clock,
with exit code 0.

Each click, drag and key is followed by a click that shows the clock has handled all input
before it, then by a watch of passes enough to judge the bars (AssertNoTrace); a held button is
watched throughout (HoldButton). The time shown may change meanwhile: a bar that
the time lit or darkened since it was read may rightly stand elsewhere, and proves nothing
about the action."""

import time
import unittest

from ClockHarness import (AfterAPass, AllowedTimes, AssertShowsOneOf, BarIds, BarProblems, BarsAsSample, ClockTestCase,
                          DarkPage, DecodeTime, DescribeSample, FindWindow, HungSeconds, LitIn, LitPage, Probe,
                          ReadBars, RunProbe, StartClock, TimeText, TimesBetween, TimesFromTo, TopLevel, WaitExit,
                          WaitFor)
from RealInput import (Along, Click, CursorAt, HoldButton, Middle, PointOn, PointerOverCaption, Press, ThumbCovers,
                       ThumbOffset, TypeKeys, WaitForBar, WaitForCapture, WaitUntilInputHandled, WatchAfterInput,
                       WatchedPasses, WatchedPositions, Xdotool)

Vertical = True
Horizontal = False
Either = None
# What a window answers to WM_NCHITTEST at a point of its close button (HTCLOSE, winuser.h).
HitTestClose = 20

# Where the pointer is moved, and the cursor must follow there: the Wine desktop sits at 0,0,
# so Win32 screen coordinates are X coordinates. Points of the screen, and the middles of bars.
PointerCases = [(0, 0), (321, 222), (1599, 899), BarIds[0], BarIds[-1]]

# The bars clicked and where. A kind of bar (page, upright or lying) is one bar of the stable
# digits, clicked once on each part, and must itself stand where the clock puts it: a dark
# thumb where it stood, a lit one sweeping on. EveryBar is one burst of clicks on those parts
# of all 42 bars. After each, every bar as after any action (AssertNoTrace).
EveryBar = "every bar"
ClickCases = [
    ((DarkPage, Vertical), ("arrow",)),
    ((DarkPage, Vertical), ("track",)),
    ((DarkPage, Horizontal), ("arrow",)),
    ((DarkPage, Horizontal), ("track",)),
    ((LitPage, Vertical), ("arrow",)),
    ((LitPage, Vertical), ("track",)),
    ((LitPage, Horizontal), ("arrow",)),
    ((LitPage, Horizontal), ("track",)),
    (EveryBar, ("arrow", "far arrow", "track")),
]

# A thumb pressed, dragged in steps to the far end of its track and dropped there ("track") or
# on the window's empty bottom edge, away from every bar ("edge"): while held the thumb follows
# the pointer and the bar's position stays; after the drop the thumb is back where the clock
# puts it, a dark one where it stood.
DragCases = [
    (DarkPage, Vertical, "track"),
    (DarkPage, Horizontal, "track"),
    (DarkPage, Either, "edge"),
    (LitPage, Either, "edge"),
]

# The button held for HoldSeconds on a bar of a kind (page, upright) or on a given bar, and
# where: every bar stands still and the time shown stops; after the release the time shown
# catches up, and a lit thumb held on sweeps again.
HoldCases = [
    ((LitPage, Vertical), "track"),
    (BarIds[0], "arrow"),
]

# Keys typed in turn on one clock, and what must follow: nothing (the dialog's keyboard
# interface turns Escape and Enter into IDCANCEL and IDOK, the arrows and paging keys go to a
# focused bar), or the end with exit code 0.
Nothing = "nothing"
EndsWithZero = "ends with exit code 0"
KeyCases = [
    (("Down", "Up", "Next", "Prior", "End", "Home", "Right", "Left", "space"), Nothing),
    (("Escape", "Return", "Escape", "KP_Enter", "Return"), Nothing),
    (("alt+F4",), EndsWithZero),
]


def BarKind(page, vertical):
    return "%s%s bar" % ("lit" if page == LitPage else "dark",
                         {Vertical: " vertical", Horizontal: " horizontal", Either: ""}[vertical])


def AssertNoTrace(self, clock, before, context, judged=()):
    """After an action: the clock handles it and runs on; in a watch of passes enough every bar
    keeps the clock's rules, the time shown is one a correct clock may show, every bar dark in
    before that the time has not lit since stands where it stood, and every bar lit throughout
    sweeps. Returns 0 when the time changed a bar of judged between lit and dark since before
    (the case proves nothing about that bar then), 1 otherwise."""
    try:
        WaitUntilInputHandled(clock)
    except AssertionError:
        if RunProbe(["--window", clock.window, "find"], check=False)[0] == 0:
            raise
        self.fail("the clock's window went away after %s (exit code %r)" % (context, WaitExit(clock, HungSeconds)))
    samples = WatchAfterInput(clock)
    self.assertIsNone(clock.process.poll(), "the clock ended after " + context)
    for sample in samples:
        self.assertEqual(BarProblems(sample), [], "after %s: %s" % (context, DescribeSample(sample)))
    for sample in AfterAPass(samples):
        AssertShowsOneOf(sample, AllowedTimes(sample), "after " + context)
    litSince = LitIn(TimesBetween(before, samples[-1]))
    unchanged = set()
    for barId in BarIds:
        pages = {sample["bars"][barId][2] for sample in samples}
        positions = {sample["bars"][barId][3] for sample in samples}
        if before["bars"][barId][2] == DarkPage and barId not in litSince:
            self.assertEqual(positions, {before["bars"][barId][3]}, "dark bar %d moved after %s" % (barId, context))
            unchanged.add(barId)
        elif pages == {LitPage}:
            self.assertGreaterEqual(len(positions), WatchedPositions,
                                    "lit bar %d stands still after %s" % (barId, context))
            unchanged.add(barId if before["bars"][barId][2] == LitPage else 0)
    self.assertTrue(any(pages == {LitPage} for pages in
                        ({sample["bars"][barId][2] for sample in samples} for barId in BarIds)),
                    "no thumb lit throughout to sweep after " + context)
    return int(set(judged) <= unchanged)


def ClickOneBar(self, clock, page, vertical, parts):
    for part in parts:
        context = "a click on the %s of a %s" % (part, BarKind(page, vertical))
        # Clicked again, until the hung deadline, while a time a correct clock may have shown since
        # lit the clicked bar: it could then not be judged.
        deadline = time.monotonic() + HungSeconds
        attempts = 1
        while True:
            bars, bar = WaitForBar(clock, page, vertical, context)
            Click(clock, bar, PointOn(bar, part), context)
            if AssertNoTrace(self, clock, BarsAsSample(bars), context, judged=[bar["id"]]):
                break
            if time.monotonic() > deadline:
                self.fail("the time changed the clicked bar in every attempt of %s (%d in %d s)" % (
                    context, attempts, HungSeconds))
            attempts += 1


def ClickEveryBar(self, clock, parts):
    bars = ReadBars(clock)
    chain = []
    for barId in BarIds:
        for part in parts:
            # Paced at about two passes of the clock, one for the move and one for the press.
            chain += ["mousemove"] + list(PointOn(bars[barId], part)) + ["mousedown", 1, "mouseup", 1, "sleep", 0.05]
    Xdotool(*chain)
    # The clicks may still be queued on a busy machine; AssertNoTrace's own click comes after
    # them and, once handled, leaves no window holding the capture.
    AssertNoTrace(self, clock, BarsAsSample(bars), "%d clicks on the %s of all 42 bars" % (
        len(parts) * len(BarIds), ", ".join(parts)))


def GrabThumb(self, clock, page, vertical, context):
    """Presses the left button on the thumb of a bar of the kind; returns the bars read before,
    the bar read while the button is held, and the offset along it that was pressed. A lit
    thumb moves on every pass, so a press may land beside it: while the button is held no pass
    runs, so the bar read then shows where the thumb stood when the press came; if that is not
    under the pointer, the button is let go and pressed again, until the hung deadline."""
    deadline = time.monotonic() + HungSeconds
    attempts = 0
    while time.monotonic() <= deadline:
        attempts += 1
        bars, bar = WaitForBar(clock, page, vertical, context)
        offset = ThumbOffset(bar, bar["pos"] if page == DarkPage else 2)
        Press(clock, bar, Along(bar, offset))
        pressed = ReadBars(clock)[bar["id"]]
        if pressed["page"] == page and ThumbCovers(pressed, pressed["pos"], offset):
            return bars, pressed, offset
        Xdotool("mouseup", 1)
        self.assertEqual(WaitForCapture(clock, 0), 0, "bar %d kept the capture" % bar["id"])
    self.fail("no press caught the thumb for %s (%d in %d s)" % (context, attempts, HungSeconds))


def LookBeside(sample, barId):
    """What a sample's bars show, but for the one held: its own look changes with the release,
    before any pass."""
    return tuple(item for item in sorted(sample["bars"].items()) if item[0] != barId)


def TwoPassesOn(reference, samples, barId):
    """The index in samples from which every sample was read two passes or more after the look
    of reference, told by the bars beside the held one; None while the samples do not show it.
    Readings follow one another, so a sample that differs from reference has a read of the next
    pass or a later one, and every read of the sample after it came in that pass or later; a
    change between two samples from there on takes one of the later sample's reads a pass
    further, so every read of the sample after that one came two passes on or more."""
    looks = [LookBeside(sample, barId) for sample in [reference] + samples]
    changes = [index for index in range(1, len(looks)) if looks[index] != looks[index - 1]]
    later = [index for index in changes if changes and index >= changes[0] + 2]
    # looks[index] is samples[index - 1]: the samples from the one after it on.
    return later[0] if later and later[0] < len(samples) else None


def SweptAfterRelease(barId):
    """What the watch after a release waits for, given the samples read since the release began
    (ReadSince, so that the first shows the held look or a later one): passes, and, from two
    passes after the first of them (TwoPassesOn), the bar seen at the places that CaughtUp judges
    (or no longer lit). CaughtUp counts them over its samples two passes after the last held one,
    which begin no later than these: the same changes, counted from a sample no later."""
    def Enough(samples):
        if not samples or len(AfterAPass(samples)) < WatchedPasses:
            return False
        start = TwoPassesOn(samples[0], samples[1:], barId)
        judged = samples[1:][start:] if start is not None else []
        positions = {sample["bars"][barId][3] for sample in judged if sample["bars"][barId][2] == LitPage}
        return bool(judged) and (len(positions) >= WatchedPositions or
                                 any(sample["bars"][barId][2] != LitPage for sample in judged))
    return Enough


def CaughtUp(self, held, after, barId, context):
    """The samples read two passes or more after the release (TwoPassesOn from the last held
    sample: every read of the held samples showed the last pass before the press). The first
    pass still shows the time taken before the press; every later one shows a time sampled after
    the release, that is after the last sample of the hold. The samples before them may show any
    time from the one held on."""
    self.assertTrue(after, "the thumbs did not move again after " + context)
    start = TwoPassesOn(held[-1], after, barId)
    self.assertIsNotNone(start, "no sample two passes after " + context)
    for sample in after[:start]:
        AssertShowsOneOf(sample, TimesBetween(held[-1], sample), "after " + context, heldUp=True)
    caughtUp = after[start:]
    for sample in caughtUp:
        AssertShowsOneOf(sample, TimesFromTo(held[-1]["before"], sample["after"]),
                         "the time shown did not catch up after " + context)
    return caughtUp


class InputTests(ClockTestCase):
    def testScreenCoordinatesAreXCoordinates(self):
        clock = StartClock()
        bars = ReadBars(clock)
        for target in PointerCases:
            point = PointOn(bars[target], "middle") if isinstance(target, int) else target
            Xdotool("mousemove", *point)
            # The desktop takes the pointer's motion from X a moment later.
            WaitFor(lambda: CursorAt() == point, "the pointer reaching %s (the Wine desktop does not sit at 0,0?)" %
                    (point,), seen=lambda: "the cursor at %d,%d" % CursorAt())

    def testClicks(self):
        clock = StartClock()
        for bars, parts in ClickCases:
            if bars == EveryBar:
                ClickEveryBar(self, clock, parts)
            else:
                ClickOneBar(self, clock, bars[0], bars[1], parts)

    def testDrags(self):
        clock = StartClock()
        window = FindWindow(clock)
        for page, vertical, drop in DragCases:
            context = "the thumb of a %s dragged along its track and dropped on the %s" % (
                BarKind(page, vertical), {"track": "track", "edge": "window's bottom edge"}[drop])
            bars, bar, offset = GrabThumb(self, clock, page, vertical, context)
            try:
                start, far = Along(bar, offset), PointOn(bar, "track")
                # In steps, as a hand would move it, to the far end of the track.
                for step in range(1, 5):
                    Xdotool("mousemove", *(start[axis] + (far[axis] - start[axis]) * step // 4 for axis in (0, 1)))
                WaitFor(lambda: ReadBars(clock)[bar["id"]]["trackpos"] > bar["pos"],
                        "the thumb of bar %d following the pointer" % bar["id"],
                        seen=lambda: "its track position %d" % ReadBars(clock)[bar["id"]]["trackpos"])
                dragged = ReadBars(clock)[bar["id"]]
                if drop == "edge":
                    Xdotool("mousemove", Middle(window["left"], window["right"]), window["clientbottom"] - 4)
            finally:
                Xdotool("mouseup", 1)
            self.assertEqual(dragged["pos"], bar["pos"], "the position of bar %d changed during %s" % (
                bar["id"], context))
            self.assertEqual(WaitForCapture(clock, 0), 0, "the drop did not end the drag of " + context)
            after = ReadBars(clock)
            dropped = after[bar["id"]]
            self.assertEqual(dropped["trackpos"], dropped["pos"], "the thumb of bar %d after %s" % (bar["id"], context))
            if page == DarkPage == dropped["page"] and bar["id"] not in LitIn(TimesBetween(BarsAsSample(bars),
                                                                                            BarsAsSample(after))):
                self.assertEqual(dropped["pos"], bar["pos"], "the thumb of bar %d did not go back after %s" %
                                 (bar["id"], context))
            elif dropped["page"] == LitPage:
                self.assertIn(dropped["pos"], range(TopLevel + 1), "the thumb of bar %d after %s" % (
                    bar["id"], context))
            AssertNoTrace(self, clock, BarsAsSample(bars), context)

    def testHolds(self):
        clock = StartClock()
        for target, part in HoldCases:
            if isinstance(target, int):
                bar = ReadBars(clock)[target]
            else:
                bar = WaitForBar(clock, target[0], target[1], "a hold")[1]
            context = "the button held on the %s of bar %d" % (part, bar["id"])
            before, held, after = HoldButton(clock, bar, PointOn(bar, part), SweptAfterRelease(bar["id"]))
            # The observer's time went on past a new second meanwhile; the clock's stayed at the
            # time of the press.
            self.assertNotEqual(TimeText(held[0]["before"]), TimeText(held[-1]["after"]), context)
            self.assertNotEqual(TimeText(held[-1]["after"]), DecodeTime(held[-1]), "the time went on while " + context)
            self.assertTrue(before, "no sample before " + context)
            AssertShowsOneOf(held[0], TimesBetween(before[-1], held[0]), "while " + context)
            caughtUp = CaughtUp(self, held, after, bar["id"], context)
            if {sample["bars"][bar["id"]][2] for sample in caughtUp} == {LitPage}:
                positions = {sample["bars"][bar["id"]][3] for sample in caughtUp}
                self.assertTrue(positions <= set(range(TopLevel + 1)), "bar %d after %s: %s" % (
                    bar["id"], context, sorted(positions)))
                self.assertGreaterEqual(len(positions), WatchedPositions, "bar %d stands still after %s" % (
                    bar["id"], context))
            print("%s for %d ms; the time shown caught up %d ms after the thumbs moved again" % (
                context, held[-1]["after"] - held[0]["before"], caughtUp[0]["before"] - after[0]["before"]))

    def testKeys(self):
        clock = StartClock()
        for keys, follows in KeyCases:
            window = PointerOverCaption(clock)
            self.assertEqual((window["active"], window["foreground"]), (clock.window, clock.window),
                             "the clock window is not the active window")
            # The keys go to the window that has the focus: a bar, or the dialog itself (which one
            # the platform's dialog processing picks first differs from run to run under Wine).
            bars = ReadBars(clock)
            focused = [bar["id"] for bar in bars.values() if bar["hwnd"] == window["focus"]]
            context = "typing %s with the focus on %s" % (" ".join(keys), ("bar %d" % focused[0]) if focused else
                                                             "0x%x" % window["focus"])
            TypeKeys(clock, keys)
            if follows == EndsWithZero:
                started = time.monotonic()
                code = WaitExit(clock, HungSeconds)
                self.assertEqual(code, 0, "%s did not end the clock with exit code 0" % context)
                print("%s: ended after %.2f s" % (context, time.monotonic() - started))
            else:
                AssertNoTrace(self, clock, BarsAsSample(bars), context)
                self.assertEqual(FindWindow(clock)["visible"], 1, "the window went away after " + context)

    def testCloseButtonClickEndsWithZero(self):
        clock = StartClock()
        button = Probe(clock, "closebutton")[0]
        point = (button["x"], button["y"])
        # The point that the probe found is the close button's: asked on its own, the window
        # answers there that the close button is hit, and the point lies in the caption bar, in
        # the window's right half; the pointer goes there.
        hit = Probe(clock, "send", "WM_NCHITTEST", 0, ((point[1] & 0xFFFF) << 16) | (point[0] & 0xFFFF))[0]
        self.assertEqual((hit["ok"], hit["result"]), (1, HitTestClose), "what the window says is at the close "
                         "button's point %d,%d (%d is HTCLOSE)" % (point[0], point[1], HitTestClose))
        window = FindWindow(clock)
        self.assertTrue(Middle(window["left"], window["right"]) < point[0] < window["right"] and
                        window["top"] <= point[1] < window["clienttop"], "the close button's point %d,%d lies "
                        "outside the right half of the caption bar (window %d,%d..%d,%d, client area from y %d)" % (
                            point[0], point[1], window["left"], window["top"], window["right"], window["bottom"],
                            window["clienttop"]))
        Xdotool("mousemove", *point)
        WaitFor(lambda: CursorAt() == point, "the pointer reaching the close button's point %s" % (point,),
                seen=lambda: "the cursor at %d,%d" % CursorAt())
        Xdotool("click", 1)
        started = time.monotonic()
        self.assertEqual(WaitExit(clock, HungSeconds), 0, "a click on the close button did not end the clock with "
                         "exit code 0")
        print("a click on the close button: ended after %.2f s" % (time.monotonic() - started))


if __name__ == "__main__":
    unittest.main(verbosity=2)
