// The message pump step (window/MessagePump.cpp) against the real queue: one message or one
// sleep per call, and the routing of a message by the active dialog taken before the queue is
// looked at.
#include <gtest/gtest.h>

#include "tests/window/WindowTestSupport.h"
#include "window/ClockWindow.h"
#include "window/DialogLayer.h"
#include "window/MessagePump.h"

namespace {

// Each step is recorded as the calls it makes (CallRecorder.cpp): IsDialogMessageA, or
// TranslateMessage and DispatchMessageA, or Sleep with its argument, and the handler's calls
// of the message handed on. A sleep time that the program never uses shows that the step passes
// on its own argument.
enum { StepSleep = 37 };

int32_t RecordedPumpStep(int32_t milliseconds)
{
    ClearCalls();
    StartCallRecording();
    int32_t result = PumpStep(milliseconds);
    StopCallRecording();
    return result;
}

const Call SleptOnce[] = {
    Called(CallSleep).WithParams(StepSleep, 0),
    {},
};

TEST(Pump, EmptyQueueSleepsOnceAndReturnsTheDialogCount)
{
    ResetWindowLayer();
    BuildActiveClockWindow();
    EXPECT_EQ(1, RecordedPumpStep(StepSleep));
    EXPECT_TRUE(CallsAre(SleptOnce, "an empty queue", EveryCall));
}

TEST(Pump, EmptyQueueWithoutWindowReturns0)
{
    ResetWindowLayer();
    FlushMessages(50);
    EXPECT_EQ(0, RecordedPumpStep(StepSleep));
    EXPECT_TRUE(CallsAre(SleptOnce, "an empty queue without a window", EveryCall));
}

const UINT QueuedMessages[] = {WM_APP + 1, WM_APP + 2, WM_APP + 3};

// One call per message and no sleep: offered to the dialog, which hands it to the window, or
// translated and dispatched; then a call that finds the queue empty.
void ExpectOneMessagePerCall(int32_t throughTheDialog)
{
    for (UINT message : QueuedMessages)
        PostMessageA(ClockWindow, message, message - WM_APP, 0);
    for (UINT message : QueuedMessages) {
        SCOPED_TRACE(testing::Message() << "message WM_APP+" << message - WM_APP);
        WPARAM wParam = message - WM_APP;
        const Call offered[] = {
            Called(CallIsDialogMessageA).To(TokenClock).WithParams(message, static_cast<intptr_t>(wParam)),
            Called(message).To(TokenClock).WithParams(wParam, 0),
            {},
        };
        const Call dispatched[] = {
            Called(CallTranslateMessage).To(TokenClock).WithParams(message, static_cast<intptr_t>(wParam)),
            Called(CallDispatchMessageA).To(TokenClock).WithParams(message, static_cast<intptr_t>(wParam)),
            Called(message).To(TokenClock).WithParams(wParam, 0),
            {},
        };
        EXPECT_EQ(1, RecordedPumpStep(StepSleep));
        ASSERT_TRUE(CallsAre(throughTheDialog ? offered : dispatched, "one message per call", EveryCall));
    }
    EXPECT_EQ(1, RecordedPumpStep(StepSleep));
    EXPECT_TRUE(CallsAre(SleptOnce, "the fourth call finds the queue empty", EveryCall));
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
        ExpectOneMessagePerCall(active);
    }
}

// WM_QUIT has no window: the dialog does not take it, and its dispatch reaches no window.
const Call QuitTaken[] = {
    Called(CallIsDialogMessageA).To(TokenClock).WithParams(WM_QUIT, 3),
    Called(CallTranslateMessage).WithParams(WM_QUIT, 3),
    Called(CallDispatchMessageA).WithParams(WM_QUIT, 3),
    {},
};

TEST(Pump, QuitIsRemovedAndChangesNothing)
{
    ResetWindowLayer();
    BuildActiveClockWindow();
    PostQuitMessage(3);
    EXPECT_EQ(1, RecordedPumpStep(StepSleep));
    EXPECT_TRUE(CallsAre(QuitTaken, "WM_QUIT is taken like any other message", EveryCall));
    MSG message;
    EXPECT_FALSE(PeekMessageA(&message, NULL, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "WM_QUIT must be removed";
    EXPECT_EQ(1, RunFlag);
    EXPECT_TRUE(IsWindow(ClockWindow));
    EXPECT_TRUE(IsWindowVisible(ClockWindow));
    EXPECT_EQ(1, OpenDialogCount);
    EXPECT_EQ(1, RecordedPumpStep(StepSleep));
    EXPECT_TRUE(CallsAre(SleptOnce, "the next call finds the queue empty", EveryCall));
}

// Which dialog the layer holds active when the key comes.
enum ActiveDialogChoice { NoActiveDialog, ClockWindowActive, DestroyedWindowActive };

struct RoutingCase {
    const char* Name;
    ActiveDialogChoice Active;
    WPARAM Key;
    const Call* Calls;
};

// Two steps each. Offered to the dialog, Escape becomes IDCANCEL, and the second step finds the
// queue empty. Dispatched directly, a key reaches the window as WM_KEYDOWN and, through
// TranslateMessage before the dispatch, as the WM_CHAR that the second step takes. Wine 8's IsDialogMessageA returns 0
// for a destroyed window before it does anything else (a WH_MSGFILTER hook saw no MSGF_DIALOGBOX call for it, and one
// for the live dialog), so only the recorded call shows whether the step offered the message to a dialog that is gone.
const Call EscapeThroughTheDialog[] = {
    Called(CallIsDialogMessageA).To(TokenClock).WithParams(WM_KEYDOWN, VK_ESCAPE),
    Called(WM_GETDLGCODE).To(TokenClock).Optional(),
    Called(WM_COMMAND).To(TokenClock).WithParams(IDCANCEL, 0),
    Called(CallSleep).WithParams(StepSleep, 0),
    {},
};
const Call EscapeDispatched[] = {
    Called(CallTranslateMessage).To(TokenClock).WithParams(WM_KEYDOWN, VK_ESCAPE),
    Called(CallDispatchMessageA).To(TokenClock).WithParams(WM_KEYDOWN, VK_ESCAPE),
    Called(WM_KEYDOWN).To(TokenClock).WithParams(VK_ESCAPE, 0x00010001).When(CharQueued),
    Called(CallTranslateMessage).To(TokenClock).WithParams(WM_CHAR, 0x1B),
    Called(CallDispatchMessageA).To(TokenClock).WithParams(WM_CHAR, 0x1B),
    Called(WM_CHAR).To(TokenClock).WithFirst(0x1B),
    {},
};
const Call LetterDispatched[] = {
    Called(CallTranslateMessage).To(TokenClock).WithParams(WM_KEYDOWN, 'A'),
    Called(CallDispatchMessageA).To(TokenClock).WithParams(WM_KEYDOWN, 'A'),
    Called(WM_KEYDOWN).To(TokenClock).WithParams('A', 0x001E0001).When(CharQueued),
    Called(CallTranslateMessage).To(TokenClock).WithParams(WM_CHAR, 'a'),
    Called(CallDispatchMessageA).To(TokenClock).WithParams(WM_CHAR, 'a'),
    Called(WM_CHAR).To(TokenClock).WithFirst('a'),
    {},
};

const RoutingCase RoutingCases[] = {
    {"active dialog is the clock window", ClockWindowActive, VK_ESCAPE, EscapeThroughTheDialog},
    {"no active dialog", NoActiveDialog, VK_ESCAPE, EscapeDispatched},
    {"active dialog gone", DestroyedWindowActive, VK_ESCAPE, EscapeDispatched},
    {"letter, no active dialog", NoActiveDialog, 'A', LetterDispatched},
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
        ActiveDialog = row.Active == ClockWindowActive       ? ClockWindow
                       : row.Active == DestroyedWindowActive ? gone
                                                             : NULL;
        UINT scan = MapVirtualKeyA(static_cast<UINT>(row.Key), MAPVK_VK_TO_VSC);
        PostMessageA(ClockWindow, WM_KEYDOWN, row.Key, static_cast<LPARAM>(1 | (scan << 16)));
        ClearCalls();
        StartCallRecording();
        PumpStep(StepSleep);
        PumpStep(StepSleep);   // whatever the first step left in the queue
        StopCallRecording();
        EXPECT_TRUE(CallsAre(row.Calls, row.Name));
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

// The key taken in the step during whose PeekMessageA the activation came, then the next one.
const Call KeyRoutedAsBeforeThePeek[] = {
    Called(CallTranslateMessage).To(TokenClock).WithParams(WM_KEYDOWN, VK_ESCAPE),
    Called(CallDispatchMessageA).To(TokenClock).WithParams(WM_KEYDOWN, VK_ESCAPE),
    Called(WM_KEYDOWN).To(TokenClock).WithParams(VK_ESCAPE, 0x00010001),
    {},
};
const Call KeyRoutedByTheNewActivation[] = {
    Called(CallIsDialogMessageA).To(TokenClock).WithParams(WM_KEYDOWN, VK_ESCAPE),
    Called(WM_GETDLGCODE).To(TokenClock).Optional(),
    Called(WM_COMMAND).To(TokenClock).WithParams(IDCANCEL, 0),
    {},
};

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
    RecordedPumpStep(StepSleep);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, HungDeadline));
    CloseHandle(thread);
    EXPECT_EQ(ClockWindow, ActiveDialog);
    EXPECT_TRUE(CallsAre(KeyRoutedAsBeforeThePeek, "the step of the activation"));
    FlushMessages(20);   // the WM_CHAR that TranslateMessage made of the directly dispatched key
    ASSERT_EQ(ClockWindow, ActiveDialog);
    PostMessageA(ClockWindow, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    RecordedPumpStep(StepSleep);
    EXPECT_TRUE(CallsAre(KeyRoutedByTheNewActivation, "the next step"));
}

}   // namespace
