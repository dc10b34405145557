"""The running clock seen from another process: its window found, the messages that end it with
exit code 0, and the messages and keys posted to it that must leave it running. Real input
(Alt+F4, Escape and Enter typed, the close button clicked) is in InputTests.py, the window's
place and size in OutsideViewTests.py.

A close is judged by its end: the process ends with exit code 0 before a deadline that only a
hung program reaches; how long Wine takes to tear a process down depends on the machine."""

import time
import unittest

from ClockHarness import (AfterAPass, AllowedTimes, AssertShowsOneOf, BarIds, ClockTestCase, FindWindow, HungSeconds,
                          Probe, ReadBars, StartClock, WaitExit, WaitUntilPostedHandled, WatchUntil)
from RealInput import (PointOn, Press, WaitUntilInputHandled, Xdotool)
from ReadExpected import ReadWindow

# The caption and the styles of tests/support/ExpectedWindow.h (the extended one as another
# program reads it).
Window = ReadWindow()
# Passes watched to see that a clock still runs.
RunningPasses = 5


def AssertEndsWithZero(self, clock, started, how):
    code = WaitExit(clock, HungSeconds)
    elapsed = time.monotonic() - started
    self.assertEqual(code, 0, "%s: exit code %r after %.1f s" % (how, code, elapsed))
    print("%s: ended after %.2f s" % (how, elapsed))


def AssertRunningAndShowingTime(self, clock, after):
    self.assertIsNone(clock.process.poll(), "the clock ended after %s" % after)
    window = FindWindow(clock)
    self.assertEqual(window["visible"], 1, "the window is hidden after %s" % after)
    samples = WatchUntil(clock, passes=RunningPasses)
    for sample in AfterAPass(samples):
        AssertShowsOneOf(sample, AllowedTimes(sample), "after %s" % after)
    moving = [barId for barId in BarIds if len({sample["bars"][barId][3] for sample in samples}) > 1]
    self.assertTrue(moving, "the thumbs stand still after %s" % after)


HarmlessMessages = [
    ("postthread", "WM_QUIT", "0"),
    ("post", "WM_QUIT", "0"),
    ("key", "VK_ESCAPE"),
    ("key", "VK_RETURN"),
    ("post", "WM_COMMAND", "IDCANCEL"),
    ("post", "WM_COMMAND", "IDOK"),
    ("send", "WM_COMMAND", "IDCANCEL"),
]


class CloseTests(ClockTestCase):
    def testWindowFoundFromAnotherProcess(self):
        clock = StartClock()
        window = FindWindow(clock)
        self.assertEqual(window["caption"], Window["Caption"])
        self.assertEqual(window["class"], "#32770", "a dialog window")
        self.assertEqual(window["pid"], clock.pid)
        self.assertEqual(window["visible"], 1)
        # The exact style: among its bits no minimise or maximise box and no sizing frame.
        self.assertEqual(window["style"], Window["WindowStyle"], "style 0x%08x" % window["style"])
        self.assertEqual(window["exstyle"], Window["ShownWindowExStyle"], "extended style 0x%08x" % window["exstyle"])
        self.assertEqual(window["active"], clock.window, "the only window of the desktop is active")

    def testSysCommandCloseEndsWithZero(self):
        clock = StartClock()
        sent = Probe(clock, "send", "WM_SYSCOMMAND", "SC_CLOSE")[0]
        started = time.monotonic()
        self.assertEqual(sent["ok"], 1)
        # The close destroys the window before the message returns.
        self.assertEqual(sent["window"], 0, "the window still exists once SC_CLOSE has been handled")
        AssertEndsWithZero(self, clock, started, "WM_SYSCOMMAND SC_CLOSE")

    def testCloseFromAnotherProcessEndsWithZero(self):
        for how in ("send", "post"):
            clock = StartClock()
            self.assertEqual(Probe(clock, how, "WM_CLOSE")[0]["ok"], 1)
            started = time.monotonic()
            AssertEndsWithZero(self, clock, started, "%s WM_CLOSE" % how)

    def testCloseFromAnotherProcessLeavesTheWindow(self):
        # The process ends within milliseconds of such a close, too soon to look at the window
        # reliably; so the close comes while the left button is held on a bar, when the clock
        # handles messages inside the control's tracking loop and its main loop cannot end.
        for how in ("send", "post"):
            clock = StartClock()
            bar = ReadBars(clock)[BarIds[0]]
            Press(clock, bar, PointOn(bar, "arrow"))
            try:
                answer = Probe(clock, how, "WM_CLOSE")[0]
                self.assertEqual(answer["ok"], 1)
                if how == "send":
                    self.assertEqual((answer["window"], answer["visible"]), (1, 1),
                                     "the window went on a WM_CLOSE from another process")
                # The WM_CLOSE has been handled, inside the bar's tracking loop, when this returns.
                WaitUntilPostedHandled(clock)
                self.assertIsNone(clock.process.poll(), "the clock ended while the button was held")
                window = FindWindow(clock)
                self.assertEqual((window["visible"], window["capture"]), (1, bar["hwnd"]), "%s WM_CLOSE" % how)
            finally:
                Xdotool("mouseup", 1)
            started = time.monotonic()
            AssertEndsWithZero(self, clock, started, "%s WM_CLOSE, then the button's release" % how)


    # Messages that must change nothing: WM_QUIT for the thread or the window, Escape and Enter
    # (the dialog's keyboard interface turns them into IDCANCEL and IDOK), and those commands.

    def testQuitAndDialogKeysDoNotEndIt(self):
        clock = StartClock()
        self.assertEqual(FindWindow(clock)["active"], clock.window, "keys reach the dialog only while it is active")
        for message in HarmlessMessages:
            Probe(clock, *message)
            WaitUntilPostedHandled(clock)
            self.assertIsNone(clock.process.poll(), "the clock ended after %s" % " ".join(message))
        WaitUntilInputHandled(clock)
        AssertRunningAndShowingTime(self, clock, "the harmless messages")
        Probe(clock, "send", "WM_SYSCOMMAND", "SC_CLOSE")
        started = time.monotonic()
        AssertEndsWithZero(self, clock, started, "SC_CLOSE after the harmless messages")


if __name__ == "__main__":
    unittest.main(verbosity=2)
