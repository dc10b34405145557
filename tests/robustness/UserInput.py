"""Real user input on the test display (xdotool): clicks on both arrows and the track of every
bar, thumbs of a lit and of a dark bar dragged and dropped away from their bars, a button held
on a bar for two seconds, and Escape, Enter and Alt+F4 on the active window. No thumb may move
for good, the clock must show the time throughout, and Alt+F4 must end it with exit code 0."""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "endtoend"))

from ClockHarness import (AllowedTimes, BarIds, Checks, DarkPage, DecodeTime, DescribeSample, FindWindow, IsVertical,
                          LitPage, Middle, ParseLine, ParseSample, ProbeExe, ReadBars, RunProbe, RunTests, StartClock,
                          TimeText, WaitExit, Watch, WineEnvironment, Xdotool)

import ClockHarness

# The digits whose segments change least often: hour tens, minute tens, hour units.
StableDigits = [1, 3, 2, 4]
TopLevel = 5


def GlyphFlags(digit):
    return ClockHarness.GlyphTable[str(digit)]


def LitBetween(first, last):
    """The bars that the time lit in any second from first to last (milliseconds of the day),
    with a second more on each side."""
    lit = set()
    for second in range(first // 1000 - 1, last // 1000 + 2):
        text = TimeText(second * 1000)
        for digit in range(6):
            flags = GlyphFlags(text[digit])
            for segment in range(7):
                if flags[segment]:
                    lit.add(1000 + 10 * (digit + 1) + segment + 1)
    return lit


def RuleProblems(sample):
    """What in one sample breaks the clock's rules for its bars."""
    problems = []
    for barId, (minimum, maximum, page, position) in sample["bars"].items():
        if (minimum, maximum) != (0, 10):
            problems.append("bar %d has the range %d..%d" % (barId, minimum, maximum))
        if page not in (LitPage, DarkPage):
            problems.append("bar %d has the page %d" % (barId, page))
        if not 0 <= position <= TopLevel:
            problems.append("bar %d stands at %d" % (barId, position))
    return problems


def AssertSound(clock, before, context):
    """After the user's action: the rules hold, the time is shown, lit thumbs sweep, and every bar
    that was dark before and that the time has not lit since stands where it stood."""
    samples = Watch(clock, 0, 0.5)
    Checks.assertGreater(len(samples), 2, context)
    Checks.assertIsNone(clock.process.poll(), "the clock ended after " + context)
    for sample in samples:
        Checks.assertEqual(RuleProblems(sample), [], "after %s: %s" % (context, DescribeSample(sample)))
    for sample in samples[1:]:
        Checks.assertIn(DecodeTime(sample), AllowedTimes(sample), "after %s: %s" % (context, DescribeSample(sample)))
    lit = LitBetween(before["before"], samples[-1]["after"])
    for barId in BarIds:
        if barId in lit or before["bars"][barId][2] != DarkPage:
            continue
        positions = {sample["bars"][barId][3] for sample in samples}
        Checks.assertEqual(positions, {before["bars"][barId][3]}, "dark bar %d moved after %s" % (barId, context))
    litPositions = {(barId, sample["bars"][barId][3]) for sample in samples for barId in BarIds
                    if sample["bars"][barId][2] == LitPage}
    Checks.assertGreater(len(litPositions), len({barId for barId, _ in litPositions}),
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
    samples = Watch(clock, 0, 0.2)
    Checks.assertTrue(samples, "no sample of the bars")
    return samples[-1]


def PointerOverCaption(clock):
    window = FindWindow(clock)
    # Without a window manager the keyboard goes to the X window under the pointer.
    Xdotool("mousemove", Middle(window["left"], window["right"]), Middle(window["top"], window["clienttop"]))
    return window


def TestScreenCoordinatesAreXCoordinates():
    clock = StartClock()
    for point in ((0, 0), (321, 222), (1599, 899)):
        Xdotool("mousemove", *point)
        # The desktop takes the pointer's motion from X a moment later.
        deadline = time.monotonic() + 2
        while True:
            cursor = RunProbe(["cursor"])[1][0]
            if (cursor["x"], cursor["y"]) == point or time.monotonic() > deadline:
                break
        Checks.assertEqual((cursor["x"], cursor["y"]), point, "the Wine desktop does not sit at 0,0")


def TestClicksOnBothArrowsAndTheTrackOfEveryBar():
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
    time.sleep(0.5)
    Checks.assertEqual(FindWindow(clock)["capture"], 0, "a bar still holds the mouse capture")
    AssertSound(clock, before, "%d clicks on the arrows and the tracks of all 42 bars" % (3 * len(BarIds)))


def GrabThumb(clock, page):
    """Presses the left button on the thumb of a lit or dark bar and drags it towards the far end
    of its track; returns the bar as it was and as it is during the drag. A lit thumb moves on
    every pass, so a press may land beside it; then the button is let go and pressed again."""
    for attempt in range(8):
        bar = PickBar(ReadBars(clock), page)
        if bar is None:
            return None, None
        position = bar["pos"] if page == DarkPage else 2
        Xdotool("mousemove", *Along(bar, ThumbOffset(bar, position)))
        Xdotool("mousedown", "1")
        time.sleep(0.1)
        for step in (0.5, 1.0):
            end = Along(bar, -bar["arrow"] - 2)
            start = Along(bar, ThumbOffset(bar, position))
            Xdotool("mousemove", int(start[0] + (end[0] - start[0]) * step), int(start[1] + (end[1] - start[1]) * step))
            time.sleep(0.05)
        dragged = ReadBars(clock)[bar["id"]]
        if FindWindow(clock)["capture"] == bar["hwnd"] and dragged["trackpos"] != dragged["pos"]:
            return bar, dragged
        Xdotool("mouseup", "1")
        time.sleep(0.1)
    Checks.fail("no press caught the thumb of a %s bar" % ("lit" if page == LitPage else "dark"))


def TestDraggedThumbsDroppedElsewhereGoBack():
    clock = StartClock()
    window = FindWindow(clock)
    for page in (DarkPage, LitPage):
        kind = "lit" if page == LitPage else "dark"
        before = SampleNow(clock)
        bar, dragged = GrabThumb(clock, page)
        if bar is None:
            print("no %s bar in the hour and minute digits to drag" % kind)
            continue
        # Dropped on the window's empty bottom edge, away from every bar.
        Xdotool("mousemove", Middle(window["left"], window["right"]), window["clientbottom"] - 4, "sleep", "0.1",
                "mouseup", "1")
        time.sleep(0.3)
        Checks.assertEqual(FindWindow(clock)["capture"], 0, "the drop did not end the drag")
        dropped = ReadBars(clock)[bar["id"]]
        if page == DarkPage:
            Checks.assertEqual((dropped["pos"], dropped["trackpos"]), (bar["pos"], bar["pos"]),
                               "the dark thumb of bar %d did not go back" % bar["id"])
        elif dropped["page"] == LitPage:
            Checks.assertIn(dropped["pos"], range(TopLevel + 1), "the lit thumb of bar %d" % bar["id"])
            Checks.assertEqual(dropped["trackpos"], dropped["pos"], "the lit thumb of bar %d" % bar["id"])
        AssertSound(clock, before, "a %s thumb dragged along bar %d and dropped elsewhere" % (kind, bar["id"]))


def TestButtonHeldTwoSecondsStopsThumbsAndTime():
    clock = StartClock()
    bar = ReadBars(clock)[1011]
    # The probe samples throughout: before the press, while held, and after the release. Its
    # lines go to a file: a pipe read only at the end would fill and stall it.
    with tempfile.TemporaryFile(mode="w+") as lines:
        watch = subprocess.Popen(["wine", ProbeExe, "--window", str(clock.window), "watch", "0", "4500"],
                                 stdin=subprocess.DEVNULL, stdout=lines, stderr=subprocess.DEVNULL,
                                 env=WineEnvironment(), text=True)
        time.sleep(1.2)
        Xdotool("mousemove", *Along(bar, bar["arrow"] // 2), "mousedown", "1", "sleep", "2", "mouseup", "1")
        watch.wait(timeout=60)
        lines.seek(0)
        output = lines.read()
    samples = [ParseSample(ParseLine(line)) for line in output.splitlines() if line.startswith("sample")]
    Checks.assertGreater(len(samples), 10, output)
    looks = [tuple(sorted(sample["bars"].items())) for sample in samples]
    # The longest run of identical samples is the hold.
    first, length, start = 0, 1, 0
    for index in range(1, len(looks) + 1):
        if index == len(looks) or looks[index] != looks[index - 1]:
            if index - start > length:
                first, length = start, index - start
            start = index
    held = samples[first:first + length]
    heldFor = held[-1]["after"] - held[0]["before"]
    Checks.assertGreater(heldFor, 1700, "the thumbs stood still for only %d ms of the two seconds" % heldFor)
    Checks.assertNotEqual(TimeText(held[-1]["after"]), DecodeTime(held[-1]), "the time went on while held")
    Checks.assertLess(first + length, len(samples), "nothing moved after the release")
    released = samples[first + length:]
    caught = [sample for sample in released if DecodeTime(sample) in AllowedTimes(sample)]
    Checks.assertTrue(caught, "the time shown did not catch up after the release")
    lag = caught[0]["before"] - released[0]["before"]
    print("held %d ms; the time shown caught up %d ms after the thumbs moved again" % (heldFor, lag))
    # One pass still shows the pattern taken before the press; the next shows the new time.
    Checks.assertLess(lag, 250, "the time shown caught up only %d ms after the release" % lag)
    for sample in released[released.index(caught[0]):]:
        Checks.assertIn(DecodeTime(sample), AllowedTimes(sample), DescribeSample(sample))


def TestEscapeAndEnterDoNothingAltF4Ends():
    clock = StartClock()
    window = PointerOverCaption(clock)
    Checks.assertEqual((window["active"], window["foreground"]), (clock.window, clock.window),
                       "the clock window is not the active window")
    before = SampleNow(clock)
    for key in ("Escape", "Return", "Escape", "KP_Enter", "Return"):
        Xdotool("key", key)
        time.sleep(0.1)
    time.sleep(0.3)
    Checks.assertEqual(FindWindow(clock)["visible"], 1, "the window went away on Escape or Enter")
    AssertSound(clock, before, "Escape and Enter")
    PointerOverCaption(clock)
    Xdotool("key", "alt+F4")
    Checks.assertEqual(WaitExit(clock, 5), 0, "Alt+F4 did not end the clock with exit code 0")


if __name__ == "__main__":
    RunTests([TestScreenCoordinatesAreXCoordinates, TestClicksOnBothArrowsAndTheTrackOfEveryBar,
              TestDraggedThumbsDroppedElsewhereGoBack, TestButtonHeldTwoSecondsStopsThumbsAndTime,
              TestEscapeAndEnterDoNothingAltF4Ends])
