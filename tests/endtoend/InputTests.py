"""Real mouse and keyboard input on the running clock (xdotool on the test display): clicks,
holds and drags on its bars move no thumb for good, and keys change no bar."""

import time

from ClockHarness import (AllowedTimes, BarIds, Checks, DarkPage, DecodeTime, DescribeSample, FindWindow, IsVertical,
                          LitPage, Middle, PointOn, Press, ReadBars, RunProbe, RunTests, StartClock, TimeText,
                          Watch, Xdotool)

# Digits whose segments change least often first: hour tens, minute tens, hour units, minute
# units, then the seconds for times whose other digits have no such bar.
StableDigits = [1, 3, 2, 4, 5, 6]


def PickBar(bars, page, vertical):
    for digit in StableDigits:
        for segment in range(1, 8):
            bar = bars[1000 + 10 * digit + segment]
            if bar["page"] == page and IsVertical(bar) == vertical:
                return bar
    return None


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


def AssertAsTheProgramSetsIt(barId, before, samples, context):
    """Returns 0 when the segment changed between lit and dark meanwhile (the case proves
    nothing then); fails when the bar's thumb is not where the program puts it."""
    pages = {sample["bars"][barId][2] for sample in samples}
    if pages != {before["page"]}:
        return 0
    positions = [sample["bars"][barId][3] for sample in samples]
    if before["page"] == DarkPage:
        Checks.assertEqual(set(positions), {before["pos"]}, "dark bar %d after %s" % (barId, context))
    else:
        Checks.assertTrue(set(positions) <= set(range(6)), "lit bar %d after %s: %s" % (barId, context, positions))
        Checks.assertGreaterEqual(len(set(positions)), 3, "lit bar %d stands still after %s" % (barId, context))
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


def TestScreenCoordinatesAreXCoordinates():
    clock = StartClock()
    bars = ReadBars(clock)
    for barId in (1011, 1067):
        point = (Middle(bars[barId]["left"], bars[barId]["right"]), Middle(bars[barId]["top"], bars[barId]["bottom"]))
        Xdotool("mousemove", *point)
        cursor = RunProbe(["cursor"])[1][0]
        Checks.assertEqual((cursor["x"], cursor["y"]), point)


def TestClicksLeaveThumbsWhereTheProgramPutsThem():
    clock = StartClock()
    for page, vertical, part in ClickCases:
        context = "a click on the %s of a %s %s bar" % (part, "lit" if page == LitPage else "dark",
                                                        "vertical" if vertical else "horizontal")
        for attempt in range(2):
            bars = ReadBars(clock)
            bar = PickBar(bars, page, vertical)
            if bar is None:
                print("no bar to click for %s at %s" % (context, DecodeTime({"bars": {
                    barId: (0, 0, bars[barId]["page"], 0) for barId in BarIds}})))
                break
            Press(clock, bar, PointOn(bar, part))
            Xdotool("mouseup", 1)
            samples = Watch(clock, 0, 0.4)
            if AssertAsTheProgramSetsIt(bar["id"], bar, samples, context):
                for barId in BarIds:
                    if bars[barId]["page"] == DarkPage:
                        AssertAsTheProgramSetsIt(barId, bars[barId], samples, context)
                break
    Checks.assertIsNone(clock.process.poll())


def TestHoldingTheButtonStopsEveryThumbAndTheTime():
    clock = StartClock()
    bar = PickBar(ReadBars(clock), LitPage, True) or PickBar(ReadBars(clock), LitPage, False)
    lastFree = Watch(clock, 0, 0.1)[-1]
    Press(clock, bar, PointOn(bar, "track"))
    try:
        held = Watch(clock, 0, 1.3)
    finally:
        Xdotool("mouseup", 1)
    looks = {tuple(sorted(sample["bars"].items())) for sample in held}
    Checks.assertEqual(len(looks), 1, "bars changed while the button was held:\n" +
                       "\n".join(DescribeSample(sample) for sample in held))
    # The observer's time went on past a new second meanwhile; the clock's stayed at the
    # time of the press.
    Checks.assertNotEqual(TimeText(held[0]["before"]), TimeText(held[-1]["after"]))
    Checks.assertIn(DecodeTime(held[0]), AllowedTimes({"before": lastFree["before"], "after": held[0]["after"]}))
    released = Watch(clock, 0, 0.6)
    # The first pass after the release moves the thumbs and samples the time; the next shows it.
    moving = [index for index, sample in enumerate(released) if tuple(sorted(sample["bars"].items())) not in looks]
    Checks.assertTrue(moving, "the thumbs did not move again after the release")
    caughtUp = released[moving[0] + 1:]
    Checks.assertGreater(len(caughtUp), 5)
    for sample in caughtUp:
        Checks.assertIn(DecodeTime(sample), AllowedTimes(sample), "the time caught up after the release")
    AssertAsTheProgramSetsIt(bar["id"], {"page": LitPage, "pos": None}, caughtUp, "the release")


def TestDraggedThumbSnapsBack():
    clock = StartClock()
    for vertical in (True, False):
        bar = PickBar(ReadBars(clock), DarkPage, vertical)
        if bar is None:
            continue
        start = ThumbCentre(bar)
        far = PointOn(bar, "track")
        Press(clock, bar, start)
        try:
            # In steps, as a hand would move it, to the far end of the track.
            for step in range(1, 5):
                Xdotool("mousemove", *(start[axis] + (far[axis] - start[axis]) * step // 4 for axis in (0, 1)))
            time.sleep(0.1)
            dragged = ReadBars(clock)[bar["id"]]
        finally:
            Xdotool("mouseup", 1)
        Checks.assertEqual(dragged["pos"], bar["pos"], "the position changed during the drag")
        Checks.assertGreater(dragged["trackpos"], bar["pos"], "the thumb did not follow the pointer")
        dropped = ReadBars(clock)[bar["id"]]
        if dropped["page"] == DarkPage:
            Checks.assertEqual((dropped["pos"], dropped["trackpos"]), (bar["pos"], bar["pos"]),
                               "the thumb did not go back after the drop")


def TestKeysChangeNoBar():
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
    time.sleep(0.2)
    samples = Watch(clock, 0, 0.4)
    for barId in BarIds:
        AssertAsTheProgramSetsIt(barId, bars[barId], samples, context)
    Checks.assertIsNone(clock.process.poll(), context)


if __name__ == "__main__":
    RunTests([TestScreenCoordinatesAreXCoordinates, TestClicksLeaveThumbsWhereTheProgramPutsThem,
              TestHoldingTheButtonStopsEveryThumbAndTheTime, TestDraggedThumbSnapsBack,
              TestKeysChangeNoBar])
