// The clock window (window/ClockWindow.cpp: BuildClockWindow and ClockWindowProc) against the real
// dialog manager: its build, its close, which its handler and the dialog layer's end of a dialog
// make together, the focus it keeps, a failed creation, and ClockMain (driver/ClockMain.cpp)
// ending on it.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "driver/ClockMain.h"
#include "tests/support/ExpectedBars.h"
#include "tests/support/ExpectedStartLevels.h"
#include "tests/window/IconPixels.h"
#include "tests/window/WindowTestSupport.h"
#include "window/ClockWindow.h"
#include "window/DialogLayer.h"
#include "window/MessagePump.h"
#include "window/WindowRecords.h"

namespace {

// ---- Build ---------------------------------------------------------------------------------

TEST(Build, VisibleCaptionedAtItsDialogUnitPlace)
{
    ResetWindowLayer();
    StartSendHook();
    BuildClockWindow(0);
    StopSendHook();
    HWND window = ClockWindow;
    ASSERT_TRUE(IsWindow(window));
    EXPECT_TRUE(IsWindowVisible(window));
    char caption[32] = "";
    GetWindowTextA(window, caption, sizeof caption);
    EXPECT_STREQ(ExpectedCaption, caption);
    EXPECT_EQ(1, OpenDialogCount);
    EXPECT_EQ(1, RunFlag);
    EXPECT_EQ(43, WindowRecordCount()) << "the window and its 42 bars";
    EXPECT_EQ(0, GetWindow(window, GW_OWNER));

    DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    EXPECT_EQ(static_cast<DWORD>(WS_CAPTION | WS_SYSMENU | WS_POPUP), style & (WS_CAPTION | WS_SYSMENU | WS_POPUP));
    EXPECT_EQ(0u, style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME | DS_CENTER | WS_CHILD));
    EXPECT_EQ(0, GetMenu(window));

    const WindowRecord* record = FindWindowRecord(window);
    ASSERT_TRUE(record != 0);
    EXPECT_TRUE(record->Handler == ClockWindowProc);
    EXPECT_EQ(static_cast<uint32_t>(RecordDialogUnits | RecordDialog | RecordShown), record->Flags);
    EXPECT_EQ(ClockTemplateStyle, record->Style);
    EXPECT_EQ(SW_SHOW, record->ShowCommand);

    // The dialog manager puts the client area of an ownerless dialog at the template's x, y
    // from the screen's corner and sizes the client area by cx, cy; the frame lies around it.
    RECT origin = DialogRectToPixels(window, ExpectedWindowX, ExpectedWindowY, 0, 0);
    RECT size = DialogRectToPixels(window, 0, 0, ExpectedWindowWidth, ExpectedWindowHeight);
    POINT clientOrigin = {0, 0};
    ClientToScreen(window, &clientOrigin);
    EXPECT_EQ(origin.left, clientOrigin.x);
    EXPECT_EQ(origin.top, clientOrigin.y);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(size.right, client.right) << "the client area's width: " << ExpectedWindowWidth << " dialog units";
    EXPECT_EQ(size.bottom, client.bottom) << "the client area's height: " << ExpectedWindowHeight << " dialog units";
    RECT expected = {origin.left, origin.top, origin.left + size.right, origin.top + size.bottom};
    AdjustWindowRectEx(&expected, style, FALSE, static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)));
    RECT actual;
    GetWindowRect(window, &actual);
    EXPECT_TRUE(EqualRect(&expected, &actual)) << "expected " << RectText(expected) << ", got " << RectText(actual);
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_NE((work.left + work.right) / 2, (actual.left + actual.right) / 2) << "the window must not be centred";

    // ICON_BIG, the program's icon "0L", which this test program carries as the exe does.
    HICON icon = LoadIconA(GetModuleHandleA(NULL), "0L");
    ASSERT_TRUE(icon != 0) << "the test program carries no icon \"0L\"";
    // Set once, while the window is hidden.
    std::vector<Call> iconCalls;
    for (const Call& call : RecordedCalls)
        if (call.Kind == WM_SETICON)
            iconCalls.push_back(call);
    EXPECT_TRUE(CallsAre({Called(WM_SETICON).To(TokenClock).WithParams(ICON_BIG, TokenIcon).When(WhileHidden)},
                         iconCalls, "the icon set"));
    EXPECT_EQ(reinterpret_cast<LRESULT>(icon), SendMessageA(window, WM_GETICON, ICON_BIG, 0));
}

// The window's big icon is the resource's 32 x 32 image, loaded here on its own.
TEST(Build, BigIconIsTheResourcesLargeImage)
{
    // Compares pixels and not handles, as the copy loaded for comparison is a separate icon with a
    // handle of its own.
    ResetWindowLayer();
    BuildClockWindow(0);
    ASSERT_TRUE(IsWindow(ClockWindow));
    HICON shown = reinterpret_cast<HICON>(SendMessageA(ClockWindow, WM_GETICON, ICON_BIG, 0));
    ASSERT_TRUE(shown != 0) << "the window has no big icon";
    EXPECT_EQ(0, SendMessageA(ClockWindow, WM_GETICON, ICON_SMALL, 0)) << "no small icon is set";
    HICON resource = static_cast<HICON>(LoadImageA(GetModuleHandleA(NULL), "0L", IMAGE_ICON, 32, 32, 0));
    ASSERT_TRUE(resource != 0);
    IconImage expected = ReadIcon(resource);
    IconImage actual = ReadIcon(shown);
    // Loaded without LR_SHARED, this copy belongs to the test. It can go now, since ReadIcon has
    // already copied its pixels; the window's own icon is left alone.
    DestroyIcon(resource);
    EXPECT_EQ(32, actual.ColourWidth);
    EXPECT_EQ(32, actual.ColourHeight);
    // Two failed reads would give two empty lists that compare equal, so the expected image must
    // first be shown to have its 1024 pixels.
    ASSERT_EQ(32u * 32u, expected.Colour.size());
    EXPECT_TRUE(expected.Colour == actual.Colour) << "the colour pixels differ from the 32 x 32 image";
    EXPECT_EQ(expected.MaskHeight, actual.MaskHeight);
    EXPECT_TRUE(expected.Mask == actual.Mask) << "the mask differs from the 32 x 32 image's";
}

// The window and all its bars are painted before the build returns: nothing is left to paint.
int32_t HasUpdateRegion(HWND window)
{
    // With no rectangle to fill and no erasing asked for, the call just reports whether something
    // is left to paint and changes nothing.
    return GetUpdateRect(window, NULL, FALSE) ? 1 : 0;
}

TEST(Build, PaintedBeforeItReturns)
{
    ResetWindowLayer();
    // Nothing may be pumped between the build and the checks: the pump would deliver pending
    // WM_PAINT messages and hide a window that the build had left unpainted.
    BuildClockWindow(0);
    ASSERT_TRUE(IsWindow(ClockWindow));
    EXPECT_EQ(0, HasUpdateRegion(ClockWindow));
    // Goes through the child windows from the top of the Z order until there is no next one.
    for (HWND bar = GetWindow(ClockWindow, GW_CHILD); bar != 0; bar = GetWindow(bar, GW_HWNDNEXT))
        EXPECT_EQ(0, HasUpdateRegion(bar)) << "bar " << GetDlgCtrlID(bar);
}

// The build's steps as its messages show them: each bar made, with its creation state and the
// parent's notice; the icon; the bars' initialisation, each the range, its drawn start level as the
// position (tests/support/ExpectedStartLevels.h) and the one-unit page; all while RunFlag is 0, and
// only then, with RunFlag 1, the window shown.
std::vector<Call> BuildMessages()
{
    std::vector<Call> calls;
    for (int32_t digit = 1; digit <= ExpectedDigits; digit++)
        for (int32_t segment = 1; segment <= ExpectedSegments; segment++) {
            std::vector<Call> bar = BarCreationMessages(TokenBar | ExpectedBarId(digit, segment), 0);
            calls.insert(calls.end(), bar.begin(), bar.end());
        }
    calls.push_back(Called(WM_SETICON).To(TokenClock).WithParams(ICON_BIG, TokenIcon).When(WhileHidden | RunFlagWas0));
    char range[32];
    std::snprintf(range, sizeof range, "RANGE min=%d max=%d", static_cast<int>(ExpectedMinimum),
                  static_cast<int>(ExpectedMaximum));
    char page[32];
    std::snprintf(page, sizeof page, "PAGE page=%d", static_cast<int>(ExpectedDarkPage));
    for (int32_t digit = 1; digit <= ExpectedDigits; digit++)
        for (int32_t segment = 1; segment <= ExpectedSegments; segment++) {
            Call request = Called(SBM_SETSCROLLINFO).To(TokenBar | ExpectedBarId(digit, segment)).WithFirst(TRUE);
            char position[32];
            std::snprintf(position, sizeof position, "POS pos=%d",
                          static_cast<int>(ExpectedStartLevel[digit][segment]));
            calls.push_back(request.WithText(range).When(RunFlagWas0));
            calls.push_back(request.WithText(position).When(RunFlagWas0));
            calls.push_back(request.WithText(page).When(RunFlagWas0));
        }
    calls.push_back(Called(WM_SHOWWINDOW).To(TokenClock).WithFirst(TRUE).When(WhileHidden | RunFlagWas1));
    calls.push_back({});
    return calls;
}

TEST(Build, StepsInOrderAndArmedBeforeShown)
{
    ResetWindowLayer();
    StartSendHook();
    BuildClockWindow(0);
    StopSendHook();
    ASSERT_TRUE(IsWindow(ClockWindow));
    EXPECT_TRUE(CallsAre(BuildMessages().data(), "the build's messages", RecordingStart));
}

const uintptr_t ClockHandler = reinterpret_cast<uintptr_t>(&ClockWindowProc);

// BuildClockWindow's own calls in order, all while the window is hidden, RunFlag set just before
// the window is shown; then the handler's first two calls, which ShowModeless makes itself.
const Call BuildCalls[] = {
    Called(CallCreateDialogWindow)
        .WithParams(ExpectedWindowStyle, ExpectedWindowExStyle)
        .WithText(ExpectedCaption)
        .When(RunFlagWas0),
    Called(CallAddSegmentBars).To(TokenClock).When(WhileHidden | RunFlagWas0),
    Called(CallGetModuleHandleA).WithSecond(0).When(RunFlagWas0),
    Called(CallLoadIconA).WithFirst(TokenModule).WithText("0L").When(RunFlagWas0),
    Called(WM_SETICON).To(TokenClock).WithParams(ICON_BIG, TokenIcon).When(WhileHidden | RunFlagWas0),
    Called(CallInitSegmentBars).To(TokenClock).When(WhileHidden | RunFlagWas0),
    Called(CallShowModeless).To(TokenClock).WithFirst(ClockHandler).When(WhileHidden | RunFlagWas1),
    Called(WM_INITDIALOG).To(TokenClock).WithParams(TokenClock, 0).When(WhileHidden | RunFlagWas1),
    Called(WM_SIZE).To(TokenClock).WithParams(SIZE_RESTORED, TokenClientSize).When(WhileHidden | RunFlagWas1),
    {},
};

TEST(Build, BuildInOrderThenInitDialogAndSizeWhileHiddenAndNeverActivate)
{
    ResetWindowLayer();
    StartCallRecording();
    BuildClockWindow(0);
    StopCallRecording();
    ASSERT_TRUE(IsWindow(ClockWindow));
    EXPECT_TRUE(CallsAre(BuildCalls, "the build", RecordingStart));
    // Activation reaches the window (WM_NCACTIVATE passes through the handler), WM_ACTIVATE never.
    ASSERT_TRUE(PumpUntil(ClockWindowIsActive, HungDeadline)) << "the clock window was not activated";
    PumpFor(100);
    EXPECT_LE(1, CountRecordedCalls(WM_NCACTIVATE)) << DumpRecordedCalls();
    EXPECT_EQ(0, CountRecordedCalls(WM_ACTIVATE)) << DumpRecordedCalls();
    EXPECT_EQ(1, CountRecordedCalls(WM_INITDIALOG)) << "the platform's WM_INITDIALOG must not reach the handler\n"
                                                    << DumpRecordedCalls();
}

// ---- Close ---------------------------------------------------------------------------------

// Closing: the handler sees the command, then WM_CLOSE (which clears RunFlag), and the
// window's destruction only after it.
const Call SystemCloseCalls[] = {
    Called(WM_SYSCOMMAND).To(TokenClock).When(RunFlagWas1),
    Called(WM_CLOSE).To(TokenClock).WithParams(0, 0).When(RunFlagWas1),
    Called(WM_WINDOWPOSCHANGING).To(TokenClock).When(RunFlagWas0).Optional(),
    Called(WM_WINDOWPOSCHANGED).To(TokenClock).When(RunFlagWas0).Optional(),
    Called(WM_NCACTIVATE).To(TokenClock).WithFirst(FALSE).When(RunFlagWas0).Optional(),
    Called(WM_ACTIVATEAPP).To(TokenClock).When(RunFlagWas0).Optional(),
    Called(WM_KILLFOCUS).To(TokenClock).When(RunFlagWas0).Optional(),
    Called(WM_DESTROY).To(TokenClock).When(RunFlagWas0),
    Called(WM_NCDESTROY).To(TokenClock).When(RunFlagWas0),
    {},
};

struct CloseCase {
    const char* Name;
    // SC_CLOSE is 0xF060. The second row sends 0xF06F, which the mask turns back into 0xF060, so
    // both must close the window.
    WPARAM Command;
};

// The layer looks at wParam AND 0xFFF0: the low four bits belong to the platform.
const CloseCase CloseCases[] = {
    {"SC_CLOSE", SC_CLOSE},
    {"SC_CLOSE with low bits", SC_CLOSE | 0x000F},
};

int32_t ClockWindowIsGone()
{
    // Works after the close because ClockWindow is not cleared when the window goes.
    return !IsWindow(ClockWindow);
}

// Takes the handle as it was before the close, so that an accidental change of ClockWindow is
// noticed as well.
void ExpectClosedAndGone(HWND oldWindow)
{
    EXPECT_EQ(0, RunFlag);
    EXPECT_FALSE(IsWindow(oldWindow));
    EXPECT_EQ(oldWindow, ClockWindow) << "ClockWindow keeps the old handle";
    EXPECT_EQ(0, OpenDialogCount);
    EXPECT_EQ(0, WindowRecordCount()) << "the records of the window and its bars are released";
}

TEST(Close, SystemCommandCloseClearsRunFlagBeforeDestroying)
{
    for (const CloseCase& row : CloseCases) {
        SCOPED_TRACE(row.Name);
        ResetWindowLayer();
        BuildActiveClockWindow();
        HWND oldWindow = ClockWindow;
        PostMessageA(oldWindow, WM_SYSCOMMAND, row.Command, 0);
        EXPECT_EQ(0, PumpStep(ExpectedPumpSleep)) << "the step that handles the close returns OpenDialogCount 0";
        ExpectClosedAndGone(oldWindow);
        EXPECT_TRUE(CallsAre(SystemCloseCalls, row.Name));
    }
}

TEST(Close, AltF4ClosesThroughTheSystemCommand)
{
    ResetWindowLayer();
    BuildActiveClockWindow();
    HWND oldWindow = ClockWindow;
    // Alt+F4 as the keyboard delivers it: the default processing of WM_SYSKEYDOWN posts SC_CLOSE.
    PostMessageA(GetFocus() != 0 ? GetFocus() : oldWindow, WM_SYSKEYDOWN, VK_F4, 0x203E0001);
    // One step is not enough here: the key is handled first, and the SC_CLOSE that it posts comes
    // as a message of its own.
    EXPECT_TRUE(StepUntil(ClockWindowIsGone, HungDeadline));
    ExpectClosedAndGone(oldWindow);
    // Counted by hand because CountRecordedCalls goes by the kind alone, and other system commands
    // share it.
    int32_t closes = 0;
    for (const Call& call : RecordedCalls)
        if (call.Kind == WM_SYSCOMMAND && (call.First & 0xFFF0) == SC_CLOSE)
            closes++;
    EXPECT_EQ(1, closes) << DumpRecordedCalls();
}

// A WM_CLOSE that does not come through the system command: the handler returns 0, so the default
// dialog processing runs and answers it by posting WM_COMMAND IDCANCEL, which nothing acts on.
const Call OutsideCloseCalls[] = {
    Called(WM_CLOSE).To(TokenClock).WithParams(0, 0).When(RunFlagWas1),
    Called(WM_COMMAND).To(TokenClock).WithParams(IDCANCEL, 0).When(RunFlagWas0),
    {},
};

DWORD WINAPI SendCloseFromAnotherThread(void* window)
{
    DWORD_PTR result = 0;
    // Waits until the window's thread has answered, but no longer than HungDeadline, so a pump
    // that stops cannot hold this thread for good.
    SendMessageTimeoutA(static_cast<HWND>(window), WM_CLOSE, 0, 0, SMTO_NORMAL, HungDeadline, &result);
    return 0;
}

HANDLE SendingThread = 0;
int32_t SendingThreadEnded()
{
    // A timeout of 0 only asks whether the thread has ended, so the main thread keeps pumping in
    // the meantime.
    return WaitForSingleObject(SendingThread, 0) == WAIT_OBJECT_0;
}

TEST(Close, WmCloseFromElsewhereClearsRunFlagAndLeavesTheWindow)
{
    for (int32_t sent = 0; sent <= 1; sent++) {
        SCOPED_TRACE(sent ? "sent from another thread" : "posted");
        ResetWindowLayer();
        BuildActiveClockWindow();
        HWND window = ClockWindow;
        if (sent) {
            SendingThread = CreateThread(NULL, 0, SendCloseFromAnotherThread, window, 0, NULL);
            ASSERT_TRUE(SendingThread != 0);
            EXPECT_TRUE(StepUntil(SendingThreadEnded, HungDeadline));
            CloseHandle(SendingThread);
        } else {
            PostMessageA(window, WM_CLOSE, 0, 0);
            PumpStep(ExpectedPumpSleep);
        }
        EXPECT_EQ(0, RunFlag);
        for (int32_t step = 0; step < 10; step++)
            PumpStep(ExpectedPumpSleep);
        EXPECT_EQ(0, RunFlag);
        EXPECT_TRUE(IsWindow(window));
        EXPECT_TRUE(IsWindowVisible(window));
        EXPECT_EQ(1, OpenDialogCount);
        EXPECT_EQ(43, WindowRecordCount());
        EXPECT_TRUE(CallsAre(OutsideCloseCalls, sent ? "sent WM_CLOSE" : "posted WM_CLOSE"));
    }
}

// Closing a dialog that has an owner gives the owner its input back.
TEST(Close, SystemCloseEnablesTheOwner)
{
    ResetWindowLayer();
    HWND owner = CreateOtherWindow();
    ASSERT_TRUE(IsWindow(owner));
    EnableWindow(owner, FALSE);
    HWND dialog = CreateDialogWindow(owner, "Owned", 10, 10, 100, 50, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0);
    ASSERT_TRUE(IsWindow(dialog));
    EXPECT_EQ(owner, GetWindow(dialog, GW_OWNER));
    const WindowRecord* record = FindWindowRecord(dialog);
    EXPECT_TRUE(record != 0 && record->Parent == owner) << "the record names the owner as the parent";
    PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(0, PumpStep(ExpectedPumpSleep));
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

// The close command closes a window of the layer whether or not it has a record.
TEST(Close, SystemCloseWithoutARecordStillCloses)
{
    ResetWindowLayer();
    BuildActiveClockWindow();
    HWND oldWindow = ClockWindow;
    ReleaseWindowRecords(oldWindow);
    ASSERT_EQ(0, WindowRecordCount());
    PostMessageA(oldWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(0, PumpStep(ExpectedPumpSleep));
    EXPECT_FALSE(IsWindow(oldWindow));
    EXPECT_EQ(1, RunFlag) << "without its record the handler that clears RunFlag is not reached";
}

// A WM_NCDESTROY that another program posts or sends to the window while it still has its bars
// is not the window's end: the records stay, and with them the handler that a close needs.
TEST(Close, ForeignNcDestroyKeepsTheRecordsAndTheClose)
{
    for (int32_t sent = 0; sent <= 1; sent++) {
        SCOPED_TRACE(sent ? "sent" : "posted");
        ResetWindowLayer();
        BuildClockWindow(0);
        HWND window = ClockWindow;
        ASSERT_TRUE(IsWindow(window));
        FlushMessages(50);
        if (sent) {
            SendMessageA(window, WM_NCDESTROY, 0, 0);
        } else {
            PostMessageA(window, WM_NCDESTROY, 0, 0);
            PumpStep(ExpectedPumpSleep);
        }
        EXPECT_TRUE(IsWindow(window));
        EXPECT_EQ(43, WindowRecordCount());
        const WindowRecord* record = FindWindowRecord(window);
        EXPECT_TRUE(record != 0 && record->Handler == ClockWindowProc) << "the handler is gone";
        EXPECT_EQ(1, RunFlag);
        PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_EQ(0, PumpStep(ExpectedPumpSleep));
        ExpectClosedAndGone(window);
    }
}

// ---- Focus ---------------------------------------------------------------------------------

// The handler's part is seen at WM_NCACTIVATE: the focus before and after the handler ran.
const HandlerFocus* FindActivation(WPARAM active)
{
    // RecordedFocus runs parallel to RecordedCalls, so the index of a call finds its focus entry.
    // The two activation flags are compared as zero or not zero, since any nonzero wParam means
    // active.
    for (size_t index = 0; index < RecordedCalls.size(); index++)
        if (RecordedCalls[index].Kind == WM_NCACTIVATE && (RecordedCalls[index].First != 0) == (active != 0))
            return &RecordedFocus[index];
    return 0;
}

TEST(Focus, BarFocusComesBackAfterReactivation)
{
    ResetWindowLayer();
    BuildActiveClockWindow();
    HWND bar = GetDlgItem(ClockWindow, ExpectedBarId(3, 4));
    ASSERT_TRUE(bar != 0);
    SetFocus(bar);
    FlushMessages(50);
    ASSERT_EQ(bar, GetFocus());

    DeactivateClockWindow();
    EXPECT_EQ(bar, SavedFocus);
    EXPECT_EQ(0, ActiveDialog);
    EXPECT_NE(bar, GetFocus());
    ClearCalls();

    ReactivateClockWindow();
    EXPECT_EQ(bar, GetFocus());
    EXPECT_EQ(0, SavedFocus);
    EXPECT_EQ(ClockWindow, ActiveDialog);
    const HandlerFocus* activation = FindActivation(TRUE);
    ASSERT_TRUE(activation != 0) << DumpRecordedCalls();
    EXPECT_NE(bar, activation->Before);
    EXPECT_EQ(bar, activation->After) << "the handler gives the focus back on WM_NCACTIVATE";
}

TEST(Focus, NoFocusAtDeactivationSetsNoneOnReactivation)
{
    ResetWindowLayer();
    BuildActiveClockWindow();
    // Leaves the window active with no focus in it, so the handler finds 0 to save.
    SetFocus(NULL);
    FlushMessages(50);
    ASSERT_EQ(0, GetFocus());
    SavedFocus = reinterpret_cast<HWND>(static_cast<intptr_t>(0xDEADBEEF));   // must be overwritten with 0

    DeactivateClockWindow();
    EXPECT_EQ(0, SavedFocus);
    EXPECT_EQ(0, ActiveDialog);
    ClearCalls();

    ReactivateClockWindow();
    EXPECT_EQ(0, SavedFocus);
    const HandlerFocus* activation = FindActivation(TRUE);
    ASSERT_TRUE(activation != 0) << DumpRecordedCalls();
    EXPECT_EQ(activation->Before, activation->After) << "the handler must call no SetFocus";
    // Where the focus ends up is the platform's choice: its default dialog processing hands the
    // focus that the dialog itself receives on to the first bar (under Wine 8 and Wine 10).
}

// ---- CreationFailure -----------------------------------------------------------------------

int32_t ThreadWindowsShown = 0;
BOOL CALLBACK CountShownWindow(HWND window, LPARAM)
{
    if (IsWindowVisible(window))
        ThreadWindowsShown++;
    // TRUE asks for the next window; FALSE would end the enumeration early and the count would be
    // too low.
    return TRUE;
}

TEST(CreationFailure, BuildWithoutAWindowShowsNothing)
{
    ResetWindowLayer();
    RefuseDialogCreation();
    EXPECT_EQ(0, BuildClockWindow(0));
    // Undone straight after the build, before the checks, so that later tests can create dialogs
    // again.
    AllowDialogCreation();
    EXPECT_EQ(0, ClockWindow);
    EXPECT_EQ(0, WindowRecordCount());
    // RunFlag is set even though there is no window, so it cannot tell a failed build; the
    // returned 0 and ClockWindow do.
    EXPECT_EQ(1, RunFlag);
    EXPECT_EQ(0, OpenDialogCount);
    ThreadWindowsShown = 0;
    // Asks the platform for this thread's top-level windows, which also finds one that the layer's
    // own counts had missed.
    EnumThreadWindows(GetCurrentThreadId(), CountShownWindow, 0);
    EXPECT_EQ(0, ThreadWindowsShown);
}

// Every step runs with window 0, and the handler hears its two start calls with window 0.
const Call BuildCallsWithoutWindow[] = {
    Called(CallCreateDialogWindow).WithParams(ExpectedWindowStyle, ExpectedWindowExStyle).WithText(ExpectedCaption),
    Called(CallAddSegmentBars),
    Called(CallGetModuleHandleA).WithSecond(0),
    Called(CallLoadIconA).WithFirst(TokenModule).WithText("0L"),
    Called(WM_SETICON).WithParams(ICON_BIG, TokenIcon),
    Called(CallInitSegmentBars),
    Called(CallShowModeless).WithFirst(ClockHandler).When(RunFlagWas1),
    Called(WM_INITDIALOG).WithParams(0, 0),
    Called(WM_SIZE).WithParams(SIZE_RESTORED, 0),
    {},
};

// No step is skipped when the creation fails: the icon message and the bars' initialisation go out
// to window 0, and RunFlag is set before ShowModeless just as in a normal build.
TEST(CreationFailure, EveryStepRunsWithWindowZero)
{
    ResetWindowLayer();
    RefuseDialogCreation();
    StartCallRecording();
    BuildClockWindow(0);
    StopCallRecording();
    AllowDialogCreation();
    EXPECT_EQ(0, ClockWindow);
    EXPECT_TRUE(CallsAre(BuildCallsWithoutWindow, "build without a window"));
}

// The result of 255 tells a caller that no window came up, as opposed to the 0 returned after an
// ordinary close.
TEST(CreationFailure, ClockMainReturns255)
{
    ResetWindowLayer();
    RefuseDialogCreation();
    EXPECT_EQ(255, ClockMain(GetModuleHandleA(NULL), 0, "", SW_SHOWNORMAL));
    AllowDialogCreation();
    EXPECT_EQ(0, ClockWindow);
    EXPECT_EQ(0, WindowRecordCount());
}

// The whole main function against a close that comes from the queue, as the user's would.
void CALLBACK PostCloseCommand(HWND, UINT, UINT_PTR timer, DWORD)
{
    // A timer repeats until it is killed, so it is stopped at its first call. Having been set
    // without a window, it is named by its number alone.
    KillTimer(NULL, timer);
    PostMessageA(ClockWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
}

TEST(Close, ClockMainReturns0AfterTheClose)
{
    ResetWindowLayer();
    // Has to be set before ClockMain, which does not return until the window has closed. The timer
    // belongs to no window, so ClockMain's own message loop delivers it, after the window has been
    // built.
    SetTimer(NULL, 0, 300, PostCloseCommand);
    EXPECT_EQ(0, ClockMain(GetModuleHandleA(NULL), 0, "", SW_SHOWNORMAL));
    EXPECT_EQ(0, RunFlag);
    EXPECT_FALSE(IsWindow(ClockWindow));
    EXPECT_EQ(0, WindowRecordCount());
}

}   // namespace
