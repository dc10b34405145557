"""What another program sees of the running clock: its window as a dialog of its own class and
caption, enabled and shown normally with its exact styles, its client area where and as large
as its dialog units make it in its dialog font, the 42 bars as its children; and that neither the start-up show command that a shell or a
shortcut hands it (STARTF_USESHOWWINDOW) nor arguments on its command line change any of it.

Of the icon, Wine shows another process nothing: WM_GETICON sent from another process fails
(SendMessageTimeout returns 0, the last error untouched) where WM_GETTEXTLENGTH to the same
window answers, and the dialog class has no icon; the in-process window tests check the icon.

The clock is started through StartWith (QUORVALE_LAUNCHER), which passes the show command in
the start-up information and ends with the clock's own exit code; the pixels of its dialog
units come from DialogUnits (QUORVALE_DIALOG_UNITS), which measures the font itself."""

import os
import subprocess
import unittest

from ClockHarness import (AllowedTimes, AssertShowsOneOf, BarIds, ClockTestCase, FindWindow, HungSeconds, ParseLine,
                          ReadBars, StartClock, StopClock, WatchUntil, WindowPlace)
from ReadExpected import ReadBarStyles, ReadWindow

Launcher = os.environ.get("QUORVALE_LAUNCHER", "")
DialogUnitsExe = os.environ.get("QUORVALE_DIALOG_UNITS", "")

# The caption, the styles (the extended one as another program reads it) and the dialog font of
# tests/support/ExpectedWindow.h, and the bars' styles of ExpectedBars.h.
Window = ReadWindow()
BarStyles = ReadBarStyles()
# Passes watched to see that a clock shows the time, and of its samples so many whole, which the
# one rule for the time shown judges strictly; the watch lasts until the time shown has changed
# once too, so that it reads a new second's first pass, where only a sample's evidence of one look
# tells a clock that shows a torn picture from a read torn across that pass.
ShowingPasses = 5
ShowingWhole = 5
ShowingNewSeconds = 1


def DialogPixels(face, points, x, y, width, height):
    """What DialogUnits works out from the font: basex, basey, left, top, width, height."""
    result = subprocess.run(["wine", DialogUnitsExe, face, str(points), str(x), str(y), str(width), str(height)],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            timeout=HungSeconds, text=True, check=True)
    return ParseLine(result.stdout.strip())


def StartThrough(showCommand, arguments=()):
    return StartClock(arguments=list(arguments), launcher=[Launcher, showCommand])


def Place(window):
    return tuple(window[key] for key in ("left", "top", "right", "bottom", "clientleft", "clienttop", "clientright",
                                         "clientbottom"))


def AssertShownNormally(self, clock, window, how):
    self.assertEqual((window["visible"], window["enabled"]), (1, 1), how)
    self.assertEqual(window["style"], Window["WindowStyle"], "%s: style 0x%08x, not minimised or maximised" %
                       (how, window["style"]))
    self.assertEqual(window["active"], clock.window, "%s: the only window of the desktop is active" % how)


def AssertShowsTheTime(self, clock, how):
    samples = WatchUntil(clock, passes=ShowingPasses, whole=ShowingWhole, newSeconds=ShowingNewSeconds)
    self.assertTrue(samples, how)
    for sample in samples:
        AssertShowsOneOf(sample, AllowedTimes(sample), how)


StartCases = [
    ("SW_HIDE", ()),
    ("SW_SHOWMINIMIZED", ()),
    ("SW_MINIMIZE", ()),
    ("SW_SHOWMINNOACTIVE", ()),
    ("SW_SHOWMAXIMIZED", ()),
    ("SW_SHOWNOACTIVATE", ()),
    ("SW_SHOWNORMAL", ()),
    ("none", ("/min", "-hidden", "0")),
    ("SW_SHOWMAXIMIZED", ("--maximized", "\"12:00:00\"")),
]


class OutsideViewTests(ClockTestCase):
    def testWhatAnotherProgramSees(self):
        clock = StartThrough("none")
        window = FindWindow(clock)
        self.assertEqual((window["class"], window["caption"]), ("#32770", Window["Caption"]))
        AssertShownNormally(self, clock, window, "started plainly")
        self.assertEqual(window["exstyle"], Window["ShownWindowExStyle"], "extended style 0x%08x" % window["exstyle"])
        # The client area lies at the place of ExpectedWindow.h and has its size, in dialog units of
        # the dialog font of ExpectedWindow.h (8-point "MS Sans Serif": 7 x 13 base units under Wine 8).
        pixels = DialogPixels(Window["FontFace"], Window["FontPoints"], WindowPlace["WindowX"], WindowPlace["WindowY"],
                              WindowPlace["WindowWidth"], WindowPlace["WindowHeight"])
        self.assertEqual((window["clientleft"], window["clienttop"]), (pixels["left"], pixels["top"]),
                         "the client area's corner, for base units %d x %d" % (pixels["basex"], pixels["basey"]))
        self.assertEqual((window["clientright"] - window["clientleft"], window["clientbottom"] - window["clienttop"]),
                           (pixels["width"], pixels["height"]),
                         "the client area's size, for base units %d x %d" % (pixels["basex"], pixels["basey"]))
        bars = ReadBars(clock)
        self.assertEqual(sorted(bars), BarIds)
        for barId, bar in bars.items():
            self.assertEqual((bar["read"], bar["visible"], bar["style"]), (1, 1, BarStyles[barId]), "bar %d" % barId)
            inside = (window["clientleft"] <= bar["left"] < bar["right"] <= window["clientright"] and
                      window["clienttop"] <= bar["top"] < bar["bottom"] <= window["clientbottom"])
            self.assertTrue(inside, "bar %d lies outside the client area" % barId)
        self.assertEqual(StopClock(clock), 0)


    # The start-up show commands a shell or a shortcut may hand over, and command lines, none of
    # which the clock follows: it shows the same window in the same place as when started plainly.
    # Wine 8 hands the show command on (a program started so read dwFlags 0x101, wShowWindow 0 or 2
    # from GetStartupInfoA) but shows a window normally even for ShowWindow(SW_SHOWDEFAULT); so
    # here only a clock that passes its show command to ShowWindow itself fails, and the
    # in-process ProcessRun suite checks that the window is shown with SW_SHOW.

    def testStartupShowCommandAndArgumentsChangeNothing(self):
        plain = StartThrough("none")
        reference = Place(FindWindow(plain))
        self.assertEqual(StopClock(plain), 0)
        for showCommand, arguments in StartCases:
            how = "started with %s %s" % (showCommand, " ".join(arguments))
            clock = StartThrough(showCommand, arguments)
            window = FindWindow(clock)
            AssertShownNormally(self, clock, window, how)
            self.assertEqual(Place(window), reference, "%s: the window is not where a plain start puts it" % how)
            AssertShowsTheTime(self, clock, how)
            self.assertEqual(StopClock(clock), 0, "%s: exit code" % how)


if __name__ == "__main__":
    unittest.main(verbosity=2)
