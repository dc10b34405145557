// The message pump step against the real queue: one message or one sleep per call, and the
// routing of a message by the active dialog taken before the queue is looked at.
#include <gtest/gtest.h>

#include "tests/window/WindowTestSupport.h"
#include "window/ClockWindow.h"
#include "window/DialogLayer.h"
#include "window/MessagePump.h"

namespace {

// A step that must not sleep is given a sleep time that no load comes near, so that "did not
// sleep" lies far below it; a step that must sleep once is given a long one, so that "once"
// lies far from "not at all" and from "twice" however late the thread wakes.
enum {
    NoSleepTime = 20000,   // must not be slept
    NoSleepLimit = 10000,
    SleepTime = 2000,   // must be slept once
    ShortestSleep = 1900,
    LongestSleep = 2 * SleepTime,
};

double TimedPumpStep(int32_t milliseconds, int32_t* result)
{
    LARGE_INTEGER start = ReadCounter();
    *result = PumpStep(milliseconds);
    return MillisecondsSince(start);
}

TEST(Pump, EmptyQueueSleepsOnceAndReturnsTheDialogCount)
{
    ResetWindowLayer();
    BuildActiveClockWindow();
    int32_t result = -1;
    double elapsed = TimedPumpStep(SleepTime, &result);
    EXPECT_EQ(1, result);
    EXPECT_GE(elapsed, ShortestSleep);
    EXPECT_LT(elapsed, LongestSleep) << "one sleep, not two";
    EXPECT_EQ(0, RecordedCount) << DumpRecorded();
}

TEST(Pump, EmptyQueueWithoutWindowReturns0)
{
    ResetWindowLayer();
    FlushMessages(50);
    int32_t result = -1;
    double elapsed = TimedPumpStep(SleepTime, &result);
    EXPECT_EQ(0, result);
    EXPECT_GE(elapsed, ShortestSleep);
    EXPECT_LT(elapsed, LongestSleep);
}

const UINT QueuedMessages[] = {WM_APP + 1, WM_APP + 2, WM_APP + 3};

void ExpectOneMessagePerCall()
{
    for (UINT message : QueuedMessages)
        PostMessageA(ClockWindow, message, message - WM_APP, 0);
    int32_t call = 0;
    for (UINT message : QueuedMessages) {
        SCOPED_TRACE(testing::Message() << "call " << call + 1);
        int32_t result = -1;
        double elapsed = TimedPumpStep(NoSleepTime, &result);
        EXPECT_EQ(1, result);
        ASSERT_LT(elapsed, NoSleepLimit) << "a call that handles a message does not sleep";
        ASSERT_EQ(1, RecordedCount) << "one message per call\n" << DumpRecorded();
        EXPECT_EQ(message, Recorded[0].Message);
        EXPECT_EQ(static_cast<WPARAM>(message - WM_APP), Recorded[0].WParam);
        ClearRecorded();
        call++;
    }
    int32_t result = -1;
    double elapsed = TimedPumpStep(SleepTime, &result);
    EXPECT_EQ(1, result);
    EXPECT_GE(elapsed, ShortestSleep) << "the fourth call finds the queue empty";
    EXPECT_EQ(0, RecordedCount) << DumpRecorded();
}

// Through IsDialogMessageA while the clock window is active, directly dispatched while no
// dialog is active: one message per call either way.
TEST(Pump, ThreeQueuedMessagesTakeThreeCallsWithoutSleep)
{
    for (int32_t active = 1; active >= 0; active--) {
        SCOPED_TRACE(active ? "clock window active" : "no active dialog");
        ResetWindowLayer();
        BuildActiveClockWindow();
        if (!active)
            ActiveDialog = 0;
        ExpectOneMessagePerCall();
    }
}

TEST(Pump, QuitIsRemovedAndChangesNothing)
{
    ResetWindowLayer();
    BuildActiveClockWindow();
    PostQuitMessage(3);
    int32_t result = -1;
    double elapsed = TimedPumpStep(NoSleepTime, &result);
    EXPECT_EQ(1, result);
    EXPECT_LT(elapsed, NoSleepLimit) << "WM_QUIT is taken like any other message";
    MSG message;
    EXPECT_FALSE(PeekMessageA(&message, NULL, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "WM_QUIT must be removed";
    EXPECT_EQ(1, RunFlag);
    EXPECT_TRUE(IsWindow(ClockWindow));
    EXPECT_TRUE(IsWindowVisible(ClockWindow));
    EXPECT_EQ(1, OpenDialogCount);
    EXPECT_EQ(0, RecordedCount) << DumpRecorded();
    elapsed = TimedPumpStep(SleepTime, &result);
    EXPECT_GE(elapsed, ShortestSleep);
}

struct RoutingCase {
    const char* Name;
    int32_t ActiveDialogKind;   // 1 ClockWindow, 0 none, 2 a window that no longer exists
    WPARAM Key;
    const ExpectedCall* Calls;
};

// Offered to the dialog, Escape becomes IDCANCEL. Dispatched directly, a key reaches the window
// as WM_KEYDOWN and, through TranslateMessage before the dispatch, as the WM_CHAR that the next
// step takes. Wine 8's IsDialogMessageA returns 0 for a destroyed window before it does anything
// else (a WH_MSGFILTER hook saw no MSGF_DIALOGBOX call for it, and one for the live dialog), so
// only the recorded call shows whether the step offered the message to a dialog that is gone.
const ExpectedCall EscapeThroughTheDialog[] = {
    {TokenClock, CallIsDialogMessageA, CheckParams, WM_KEYDOWN, VK_ESCAPE},
    {TokenClock, WM_GETDLGCODE, Optional, 0, 0},
    {TokenClock, WM_COMMAND, CheckParams, IDCANCEL, 0},
    {0, 0, 0, 0, 0},
};
const ExpectedCall EscapeDispatched[] = {
    {TokenClock, WM_KEYDOWN, CheckParams | CharQueued, VK_ESCAPE, 0x00010001},
    {TokenClock, WM_CHAR, CheckWParam, 0x1B, 0},
    {0, 0, 0, 0, 0},
};
const ExpectedCall LetterDispatched[] = {
    {TokenClock, WM_KEYDOWN, CheckParams | CharQueued, 'A', 0x001E0001},
    {TokenClock, WM_CHAR, CheckWParam, 'a', 0},
    {0, 0, 0, 0, 0},
};

const RoutingCase RoutingCases[] = {
    {"active dialog is the clock window", 1, VK_ESCAPE, EscapeThroughTheDialog},
    {"no active dialog", 0, VK_ESCAPE, EscapeDispatched},
    {"active dialog gone", 2, VK_ESCAPE, EscapeDispatched},
    {"letter, no active dialog", 0, 'A', LetterDispatched},
};

TEST(Pump, KeyRoutedByTheActiveDialog)
{
    for (const RoutingCase& row : RoutingCases) {
        SCOPED_TRACE(row.Name);
        ResetWindowLayer();
        BuildActiveClockWindow();
        HWND gone = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, NULL, NULL, NULL, NULL);
        DestroyWindow(gone);
        FlushMessages(20);
        ActiveDialog = row.ActiveDialogKind == 1 ? ClockWindow : row.ActiveDialogKind == 2 ? gone : NULL;
        UINT scan = MapVirtualKeyA(static_cast<UINT>(row.Key), MAPVK_VK_TO_VSC);
        PostMessageA(ClockWindow, WM_KEYDOWN, row.Key, static_cast<LPARAM>(1 | (scan << 16)));
        StartCallRecording();
        PumpStep(10);
        PumpStep(10);   // whatever the first step left in the queue
        StopCallRecording();
        EXPECT_EQ(CompareSequence(row.Calls, row.Name), "");
        EXPECT_EQ(1, RunFlag);
        EXPECT_TRUE(IsWindow(ClockWindow));
    }
}

// A message sent from another thread waits for this thread; looking does not take it.
int32_t SendIsWaiting()
{
    return (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0;
}

DWORD WINAPI SendActivation(void* window)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutA(static_cast<HWND>(window), WM_ACTIVATE, WA_ACTIVE, 0, SMTO_NORMAL, HungDeadline, &result);
    return 0;
}

// An activation sent from another thread arrives inside PeekMessageA; the message removed
// in that call still goes by the routing taken before it.
TEST(Pump, ActivationDuringThePeekRoutesFromTheNextCall)
{
    ResetWindowLayer();
    BuildActiveClockWindow();
    ActiveDialog = 0;
    PostMessageA(ClockWindow, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    HANDLE thread = CreateThread(NULL, 0, SendActivation, ClockWindow, 0, NULL);
    ASSERT_TRUE(thread != 0);
    EXPECT_TRUE(WaitUntil(SendIsWaiting, HungDeadline)) << "the other thread's message did not come";
    PumpStep(10);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, HungDeadline));
    CloseHandle(thread);
    EXPECT_EQ(ClockWindow, ActiveDialog);
    EXPECT_EQ(1, CountRecorded(WM_KEYDOWN)) << DumpRecorded();
    EXPECT_EQ(0, CountRecorded(WM_COMMAND)) << DumpRecorded();
    FlushMessages(20);   // the WM_CHAR that TranslateMessage made of the directly dispatched key
    ASSERT_EQ(ClockWindow, ActiveDialog);
    PostMessageA(ClockWindow, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PumpStep(10);
    EXPECT_EQ(1, CountRecorded(WM_COMMAND)) << DumpRecorded();
    EXPECT_EQ(0, CountRecorded(WM_KEYDOWN)) << DumpRecorded();
}

}   // namespace
