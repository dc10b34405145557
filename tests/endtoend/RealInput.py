"""Real input on the running clock, on the test display, by xdotool: the Wine desktop sits at 0,0
of the X screen, so Win32 screen coordinates are X coordinates. Points on a bar (PointOn,
Along, where its thumb is drawn: ThumbOffset, ThumbCovers), a bar of a kind that keeps its
page through an action (WaitForBar, PickBar), the pointer and the keys (Xdotool, CursorAt,
PointerOverCaption, TypeKeys), the left button (Press, Release, Click, WaitForCapture), a
held button watched throughout (HoldButton), and the waits after an action
(WaitUntilInputHandled, WatchAfterInput). Over ClockHarness.py.
"""

import subprocess
import time

from ClockHarness import (Bars, BarIds, BarsAsSample, DescribeSample, EndWatch, FindWindow, HungSeconds, PagesOfTime,
                          ReadBars, RunProbe, ShownFrom, StartWatch, TimesFromTo, WaitFor, WaitForWatched,
                          WatchedSoFar, WatchUntil)

VerticalStyle = Bars["VerticalBarStyle"] & ~Bars["HorizontalBarStyle"]   # SBS_VERT


def CursorAt():
    """The cursor's screen position, as the Wine desktop has it."""
    cursor = RunProbe(["cursor"])[1][0]
    return cursor["x"], cursor["y"]


# Real input on the test display. A watch after an action waits for passes, and for places of
# every thumb lit throughout; the button is held on a bar past a change of the second.
WatchedPasses = 5
WatchedPositions = 3
HoldSeconds = 2.0
# Digits whose segments change least often first: hour tens, minute tens, hour units, minute
# units, then the seconds' tens. The seconds' units are left out: a bar of theirs changes with
# the time before an action on it can be judged.
StableDigits = [1, 3, 2, 4, 5]


def Xdotool(*arguments):
    subprocess.run(["xdotool"] + [str(argument) for argument in arguments], check=True, timeout=HungSeconds,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)


def IsVertical(bar):
    return bool(bar["style"] & VerticalStyle)


def Middle(low, high):
    return (low + high) // 2


def Length(bar):
    return (bar["bottom"] - bar["top"]) if IsVertical(bar) else (bar["right"] - bar["left"])


def Along(bar, offset):
    """The screen point on the bar's centre line at offset pixels from its start, the top or
    left end (negative: from its other end)."""
    if IsVertical(bar):
        return Middle(bar["left"], bar["right"]), (bar["top"] if offset >= 0 else bar["bottom"]) + offset
    return (bar["left"] if offset >= 0 else bar["right"]) + offset, Middle(bar["top"], bar["bottom"])


def PointOn(bar, part):
    """A screen point on a bar: "arrow", the middle of the near arrow (top or left); "far arrow",
    the middle of the other; "track", the track's last unit next to the far arrow, which neither
    a lit nor a dark thumb covers (a lit thumb's largest position is 6, and the clock never puts
    one beyond 5); "middle", the middle of the bar."""
    offsets = {"arrow": bar["arrow"] // 2, "far arrow": -(bar["arrow"] // 2), "track": -(bar["arrow"] + 3),
               "middle": Length(bar) // 2}
    return Along(bar, offsets[part])


def ThumbLength(bar):
    return max((Length(bar) - 2 * bar["arrow"]) * bar["page"] // 11, 6)


def ThumbOffset(bar, position):
    """Where the platform draws the middle of the thumb, from the bar's start: it is track x
    page / 11 long and starts (track - length) x position / largest position after the first
    arrow."""
    track = Length(bar) - 2 * bar["arrow"]
    largest = bar["max"] - bar["min"] - bar["page"] + 1
    return bar["arrow"] + (track - ThumbLength(bar)) * position // largest + ThumbLength(bar) // 2


def ThumbCovers(bar, position, offset):
    """1 when the thumb at that position covers the point offset pixels from the bar's start,
    with a few pixels to spare on both sides."""
    return abs(offset - ThumbOffset(bar, position)) <= ThumbLength(bar) // 2 - 3


def PickBar(bars, page, vertical=None, times=None):
    """The first bar of the stable digits with that page, upright or lying (None: either),
    that every one of the times (time texts; None: no more than the bars read) gives that page
    too; None when there is none."""
    for digit in StableDigits:
        for segment in range(1, Bars["Segments"] + 1):
            bar = bars[BarIds[Bars["Segments"] * (digit - 1) + segment - 1]]
            if bar["page"] == page and vertical in (None, IsVertical(bar)) and all(
                    PagesOfTime(text)[bar["id"]] == page for text in times or ()):
                return bar
    return None


# How long an action on a bar and the watch that judges it take, at most, on a slow and busy
# machine (about 1 s on a quiet one, under 3 s on the slow one): a bar chosen for an action
# keeps its page for at least that long.
ActionSeconds = 5


def WaitForBar(clock, page, vertical, context):
    """Reads the bars until the stable digits have a bar of the kind (see PickBar) that keeps
    its page in every time a correct clock may show from that read until ActionSeconds after
    it: the time to come, not only the time now. A read may still show the second before it
    began, and a bar that the time has just darkened was lit in it; some times have none of a
    kind (23:25 has no dark horizontal bar but the seconds' tens), and the seconds' tens bring
    one within twenty seconds. Returns the bars read and the bar."""
    read = []

    def Found():
        read[:] = [ReadBars(clock)]
        sample = BarsAsSample(read[0])
        times = TimesFromTo(ShownFrom(sample), sample["after"] + ActionSeconds * 1000)
        read[1:] = [PickBar(read[0], page, vertical, times)]
        return read[1] is not None

    WaitFor(Found, "a bar for " + context)
    return read[0], read[1]


def PointInCaption(window):
    return Middle(window["left"], window["right"]), Middle(window["top"], window["clienttop"])


def PointerOverCaption(clock):
    """Moves the pointer over the clock's caption, where it presses nothing: without a window
    manager the keyboard goes to the X window under the pointer. Returns the window line."""
    window = FindWindow(clock)
    Xdotool("mousemove", *PointInCaption(window))
    return window


def TypeKeys(clock, keys):
    """Types the keys (xdotool's names) on the keyboard, the pointer over the caption."""
    PointerOverCaption(clock)
    for key in keys:
        Xdotool("key", key)


def WaitForCapture(clock, window, seconds=HungSeconds):
    """Waits until the clock's thread has given the mouse capture to window (0: to none); the
    capture last seen."""
    deadline = time.monotonic() + seconds
    capture = FindWindow(clock)["capture"]
    while capture != window and time.monotonic() < deadline:
        time.sleep(0.02)
        capture = FindWindow(clock)["capture"]
    return capture


def Press(clock, bar, point):
    """Moves the pointer there and holds the left button, until the bar has the mouse capture
    (the clock takes the press from its queue in one of its next passes)."""
    Xdotool("mousemove", point[0], point[1], "mousedown", 1)
    capture = WaitForCapture(clock, bar["hwnd"])
    if capture != bar["hwnd"]:
        Xdotool("mouseup", 1)
        raise AssertionError("a press at %s went to window 0x%x, not bar %d (0x%x)" % (point, capture, bar["id"],
                                                                                     bar["hwnd"]))


def Release(clock, context):
    """Lets the left button go, and waits until no window of the clock holds the capture."""
    Xdotool("mouseup", 1)
    capture = WaitForCapture(clock, 0)
    if capture != 0:
        raise AssertionError("window 0x%x kept the mouse capture after %s" % (capture, context))


def Click(clock, bar, point, context):
    """Presses on the bar there until it has the capture, and lets go (see Press, Release)."""
    Press(clock, bar, point)
    Release(clock, context)


def LocalMilliseconds():
    """The local time of day in milliseconds, as the observer under Wine reads it."""
    now = time.time()
    local = time.localtime(now)
    return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + int(now * 1000) % 1000


def BarsShown(sample):
    """What a sample's bars show (each bar's range, page and position), comparable between
    samples."""
    return tuple(sorted(sample["bars"].items()))


def ReadBetween(sample, start, end):
    """1 when every read of the sample lay between the moments (ms of the day), across midnight
    too: from start to its first read and from its end to end, each less than half a day."""
    return (sample["before"] - start) % 86400000 < 43200000 and (end - sample["after"]) % 86400000 < 43200000


def ReadSince(samples, moment):
    """The samples whose reads began at the moment (ms of the day) or after it: those read after
    the release began show the held look or a later one, never one from before the press, however
    late the watch's lines come (SweptAfterRelease counts its passes from the first of them)."""
    return [sample for sample in samples if (sample["before"] - moment) % 86400000 < 43200000]


def HoldButton(clock, bar, point, afterwards=None, seconds=HoldSeconds):
    """Holds the left button on a bar for the given seconds, counted from when the bar has the
    capture, while a watch in the background samples the bars before the press, while it is
    held and after the release, until afterwards(the samples read since the release began,
    ReadSince) holds (at least one such sample by default). Returns (before, held, after): held is the run of samples
    that show one look and holds every sample read within the time from the capture to the release;
    after begins with the first sample that changed."""
    watch = StartWatch(clock)
    try:
        WaitForWatched(watch, 10, "samples before the press")
        Press(clock, bar, point)
        try:
            pressed = LocalMilliseconds()
            time.sleep(seconds)
            releasing = LocalMilliseconds()
        finally:
            Release(clock, "the hold")
        WaitFor(lambda: (afterwards or bool)(ReadSince(WatchedSoFar(watch), releasing)),
                "enough samples after the release",
                seen=lambda: "%d samples after the release" % len(ReadSince(WatchedSoFar(watch), releasing)))
    finally:
        samples = EndWatch(watch)
    inside = [index for index, sample in enumerate(samples) if ReadBetween(sample, pressed, releasing)]
    if not inside:
        raise AssertionError("no sample while the button was held")
    if {BarsShown(samples[index]) for index in inside} != {BarsShown(samples[inside[0]])}:
        raise AssertionError("the bars changed while the button was held:\n" +
                             "\n".join(DescribeSample(samples[index]) for index in inside))
    first, last = inside[0], inside[-1]
    while first > 0 and BarsShown(samples[first - 1]) == BarsShown(samples[inside[0]]):
        first -= 1
    while last + 1 < len(samples) and BarsShown(samples[last + 1]) == BarsShown(samples[inside[0]]):
        last += 1
    return samples[:first], samples[first:last + 1], samples[last + 1:]


def WaitUntilInputHandled(clock):
    """Holds the left button on the near arrow of the first bar until the bar has the capture,
    then lets go and waits until no window of the clock holds it. The clock takes its messages
    in order, posted ones before input, so by then it has handled all that was posted to it
    and all input that reached its window before."""
    bar = ReadBars(clock)[BarIds[0]]
    Click(clock, bar, PointOn(bar, "arrow"), "the click that shows input handled")


def WatchAfterInput(clock):
    """A watch after an action, of passes enough to judge the bars (WatchedPasses, and
    WatchedPositions places of every thumb lit throughout), with a whole sample among them."""
    return WatchUntil(clock, passes=WatchedPasses, positions=WatchedPositions, whole=1)
