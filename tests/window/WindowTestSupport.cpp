// Shared ground of the in-process window tests: the reset between cases, the queue flush, and
// the recording of handler calls and sent messages for the comparison with tables.
#include "tests/window/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "window/ProcessDefaults.h"
#include "model/ClockState.h"
#include "model/RandomGenerator.h"
#include "tests/support/TestRun.h"
#include "window/ClockWindow.h"
#include "window/DialogLayer.h"
#include "window/MessagePump.h"
#include "window/SegmentBars.h"
#include "window/SegmentDisplay.h"
#include "window/WindowRecords.h"

HandlerFocus RecordedFocus[CallCapacity];
HWND SequenceWindow = 0;
// The window DeactivateClockWindow made, or 0.
static HWND OtherWindow = 0;
// Each hook handle also serves as the installed flag: 0 means no hook, so starting twice installs
// one hook and stopping twice does no harm.
static HHOOK SendHook = 0;
static HHOOK CreationHook = 0;
static const char OtherWindowClass[] = "QuorvaleOtherWindow";

// A call as the recording keeps it: its numbers, the window's visibility and RunFlag.
static Call WindowCall(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    uint32_t state = IsWindowVisible(window) ? WhileVisible : WhileHidden;
    // A RunFlag other than 0 or 1 sets neither bit. A visible window with RunFlag 1 gives 2 | 8 =
    // 10.
    if (RunFlag == 0 || RunFlag == 1)
        state |= RunFlag == 0 ? RunFlagWas0 : RunFlagWas1;
    MSG pending;
    // PM_NOREMOVE leaves the character in the queue, so looking for it does not change what the
    // program receives next.
    if (message == WM_KEYDOWN && PeekMessageA(&pending, NULL, WM_CHAR, WM_CHAR, PM_NOREMOVE))
        state |= CharQueued;
    return Called(message).To(reinterpret_cast<uintptr_t>(window)).WithParams(wParam, lParam).When(state);
}

std::string ScrollRequestText(const SCROLLINFO& info)
{
    static const struct {
        UINT Bit;
        const char* Name;
    } Bits[] = {{SIF_RANGE, "RANGE"},
                {SIF_PAGE, "PAGE"},
                {SIF_POS, "POS"},
                {SIF_DISABLENOSCROLL, "DISABLENOSCROLL"},
                {SIF_TRACKPOS, "TRACKPOS"}};
    std::string text;
    // Holds the mask bits that no name has covered yet; what remains after the loop is printed as
    // a number, so an unknown flag still shows up in a comparison.
    UINT rest = info.fMask;
    for (const auto& bit : Bits)
        if (info.fMask & bit.Bit) {
            text += (text.empty() ? "" : "|") + std::string(bit.Name);
            rest &= ~bit.Bit;
        }
    char more[96];
    // A mask of 0 gives "0x0", so the text is not left without a mask. A mask of 0x21 gives
    // "RANGE|0x20" and then the range.
    if (rest != 0 || text.empty()) {
        std::snprintf(more, sizeof more, "%s0x%X", text.empty() ? "" : "|", rest);
        text += more;
    }
    // Fields are printed only when the mask names them, because the sender need not have filled in
    // the others.
    if (info.fMask & SIF_RANGE) {
        std::snprintf(more, sizeof more, " min=%d max=%d", info.nMin, info.nMax);
        text += more;
    }
    if (info.fMask & SIF_PAGE) {
        std::snprintf(more, sizeof more, " page=%u", info.nPage);
        text += more;
    }
    if (info.fMask & SIF_POS) {
        std::snprintf(more, sizeof more, " pos=%d", info.nPos);
        text += more;
    }
    // 28 is the size of SCROLLINFO, seven fields of four bytes; the usual size is left out to keep
    // the table rows short.
    if (info.cbSize != 28) {
        std::snprintf(more, sizeof more, " size=%u", info.cbSize);
        text += more;
    }
    return text;
}

int32_t IsNoiseMessage(UINT message)
{
    // There is no upper bound, so the call kinds from 0x10001 on would count as noise too.
    // RecordCall therefore appends its rows without asking this function.
    if (message >= 0xC000)   // registered messages
        return 1;
    if (message >= WM_IME_STARTCOMPOSITION && message <= WM_IME_KEYLAST)
        return 1;
    if (message >= WM_IME_SETCONTEXT && message <= WM_IME_KEYUP)
        return 1;
    switch (message) {
    case WM_GETICON:
    case WM_GETOBJECT:
    case WM_TIMECHANGE:
    case WM_DEVICECHANGE:
    case WM_DISPLAYCHANGE:
    case WM_SETTINGCHANGE:
    case WM_THEMECHANGED:
        return 1;
    }
    return 0;
}

// Painting and text queries are the platform's business: they may come between any two
// messages of a sequence and are skipped unless the table names them.
static int32_t IsPlatformPaintMessage(UINT message)
{
    // Unlike noise, these messages are still recorded; they are passed over only in the
    // comparison, so a table can name one when it matters.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
        return 1;
    switch (message) {
    case WM_PAINT:
    case WM_NCPAINT:
    case WM_ERASEBKGND:
    case WM_SYNCPAINT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_SETCURSOR:
    case WM_NCHITTEST:
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_MOUSEACTIVATE:
        return 1;
    }
    return 0;
}

int32_t RecordingHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The row is appended before the handler runs, so messages that the handler causes get later
    // rows. The index is kept because such nested calls move the end of the recording.
    int32_t index = IsNoiseMessage(message) ? -1 : AppendCall(WindowCall(window, message, wParam, lParam));
    HWND focusBefore = GetFocus();
    int32_t result = ClockWindowProc(window, message, wParam, lParam);
    // Noise has index -1 and no slot in RecordedFocus.
    if (index >= 0) {
        RecordedFocus[index].Before = focusBefore;
        RecordedFocus[index].After = GetFocus();
    }
    return result;
}

void RecordClockWindowHandler()
{
    WindowRecord* record = FindWindowRecord(ClockWindow);
    ASSERT_TRUE(record != 0) << "the clock window has no record";
    // RecordingHandler calls ClockWindowProc directly, so replacing a different handler would lose
    // it. This also fails a second call for the same window, whose handler is already
    // RecordingHandler.
    ASSERT_TRUE(record->Handler == ClockWindowProc) << "the clock window's handler is not ClockWindowProc";
    record->Handler = RecordingHandler;
}

int32_t RecordCall(HWND window, UINT kind, WPARAM wParam, LPARAM lParam, const char* text)
{
    Call call = WindowCall(window, kind, wParam, lParam);
    return AppendCall(text != 0 ? call.WithText(text) : call);
}

int32_t ClockWindowIsActive()
{
    // GetActiveWindow returns null when the thread has no active window, so without the first test
    // a ClockWindow of 0 could pass as active.
    return ClockWindow != 0 && GetActiveWindow() == ClockWindow && ActiveDialog == ClockWindow;
}

void BuildActiveClockWindow()
{
    BuildClockWindow(0);
    ASSERT_TRUE(IsWindow(ClockWindow));
    ASSERT_TRUE(PumpUntil(ClockWindowIsActive, HungDeadline)) << "the clock window was not activated";
    // The handler is replaced only after the activation, so the creation messages go straight to
    // ClockWindowProc; the flush then drops what the late activation and painting have recorded.
    RecordClockWindowHandler();
    FlushMessages(150);
}

// Painting and text queries, as the platform's business, may come between any two rows.
static int32_t PlatformPaintCallPasses(const Call& call)
{
    return IsPlatformPaintMessage(call.Kind);
}

// Token resolution and the send hook both ask here, so the rows and the expected values refer to
// the same window.
static HWND TokenWindow()
{
    return SequenceWindow != 0 ? SequenceWindow : ClockWindow;
}

static uintptr_t ResolveToken(uintptr_t value)
{
    // The upper twelve bits mark a token, the next four give its kind and the low sixteen can
    // carry a control id. A value without the mark is an ordinary number and is returned
    // unchanged.
    if ((value & 0xFFF00000u) != TokenMark)
        return value;
    HWND window = TokenWindow();
    uint32_t kind = static_cast<uint32_t>(value) & 0xF0000u;
    if (kind == (TokenClock & 0xF0000u))
        return reinterpret_cast<uintptr_t>(window);
    if (kind == (TokenClientSize & 0xF0000u)) {
        RECT size = DialogRectToPixels(window, 0, 0, ExpectedWindowWidth, ExpectedWindowHeight);
        // Packed as in the lParam of WM_SIZE, width low and height high: 300 by 200 pixels gives
        // 0x00C8012C. The DWORD cast keeps a large height from being sign-extended in a 64-bit
        // value.
        return static_cast<uintptr_t>(static_cast<DWORD>(MAKELONG(size.right - size.left, size.bottom - size.top)));
    }
    if (kind == (TokenModule & 0xF0000u))
        return reinterpret_cast<uintptr_t>(GetModuleHandleA(NULL));
    // LoadIconA returns the existing handle for an icon that is already loaded, so the result can
    // be compared with the handle the program got.
    if (kind == (TokenIcon & 0xF0000u))
        return reinterpret_cast<uintptr_t>(LoadIconA(GetModuleHandleA(NULL), "0L"));
    // The remaining kinds are taken as a child of the window, looked up by the control id in the
    // low sixteen bits.
    return reinterpret_cast<uintptr_t>(GetDlgItem(window, static_cast<int>(value & 0xFFFFu)));
}

// The platform calls this hook before the window procedure gets a sent message. Posted messages do
// not come through it when they are dispatched.
static LRESULT CALLBACK RecordSentMessage(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION) {
        const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        HWND root = TokenWindow();
        bool ours = root != 0 && (sent->hwnd == root || IsChild(root, sent->hwnd));
        if (ours && !IsNoiseMessage(sent->message)) {
            Call call = WindowCall(sent->hwnd, sent->message, sent->wParam, sent->lParam);
            // The request is turned into text now, because lParam points to the sender's
            // structure, which may be gone by the time the rows are compared.
            if (sent->message == SBM_SETSCROLLINFO && sent->lParam != 0)
                call = call.WithText(ScrollRequestText(*reinterpret_cast<const SCROLLINFO*>(sent->lParam)).c_str());
            AppendCall(call);
        }
    }
    return CallNextHookEx(SendHook, code, wParam, lParam);
}

std::vector<Call> BarCreationMessages(uintptr_t bar, uint32_t parentNoticeFlags)
{
    Call parentNotice = Called(WM_PARENTNOTIFY).To(TokenClock);
    parentNotice.Flags |= parentNoticeFlags;
    return {
        Called(WM_GETMINMAXINFO).To(bar).Optional(),
        Called(WM_NCCREATE).To(bar),
        Called(WM_NCCALCSIZE).To(bar).Optional(),
        Called(WM_CREATE).To(bar),
        Called(WM_SIZE).To(bar).Optional(),
        Called(WM_MOVE).To(bar).Optional(),
        parentNotice,
        Called(WM_SHOWWINDOW).To(bar).Optional(),
        Called(WM_SETFONT).To(bar).WithSecond(TRUE),
        Called(SBM_SETSCROLLINFO).To(bar).WithFirst(TRUE).WithText("RANGE|PAGE|POS min=0 max=100 page=10 pos=0"),
    };
}

void StartSendHook()
{
    // The module is NULL because the hook procedure lies in this process and the hook covers only
    // the current thread.
    if (SendHook == 0)
        SendHook = SetWindowsHookExA(WH_CALLWNDPROC, RecordSentMessage, NULL, GetCurrentThreadId());
    ASSERT_TRUE(SendHook != 0);
}

void StopSendHook()
{
    if (SendHook != 0)
        UnhookWindowsHookEx(SendHook);
    SendHook = 0;
}

static LRESULT CALLBACK RefuseDialogs(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND) {
        char name[16] = "";
        // The class comes as an atom or as a name; the new window's class is read back instead.
        GetClassNameA(reinterpret_cast<HWND>(wParam), name, sizeof name);
        // This is the platform's class name for dialogs. A nonzero return makes the creation fail;
        // a longer class name cut to the buffer cannot equal it by accident.
        if (std::strcmp(name, "#32770") == 0)
            return 1;
    }
    return CallNextHookEx(CreationHook, code, wParam, lParam);
}

void RefuseDialogCreation()
{
    if (CreationHook == 0)
        CreationHook = SetWindowsHookExA(WH_CBT, RefuseDialogs, NULL, GetCurrentThreadId());
    ASSERT_TRUE(CreationHook != 0);
}

void AllowDialogCreation()
{
    if (CreationHook != 0)
        UnhookWindowsHookEx(CreationHook);
    CreationHook = 0;
}

// Platform messages and recorded call kinds share one table without clashing, as the call kinds
// start above the 16-bit message range. A number without an entry gives an empty name.
static const char* MessageName(UINT message)
{
    static const struct {
        UINT Message;
        const char* Name;
    } Names[] = {
        {WM_CREATE, "WM_CREATE"},
        {WM_DESTROY, "WM_DESTROY"},
        {WM_MOVE, "WM_MOVE"},
        {WM_SIZE, "WM_SIZE"},
        {WM_ACTIVATE, "WM_ACTIVATE"},
        {WM_SETFOCUS, "WM_SETFOCUS"},
        {WM_KILLFOCUS, "WM_KILLFOCUS"},
        {WM_ENABLE, "WM_ENABLE"},
        {WM_SETTEXT, "WM_SETTEXT"},
        {WM_PAINT, "WM_PAINT"},
        {WM_CLOSE, "WM_CLOSE"},
        {WM_ERASEBKGND, "WM_ERASEBKGND"},
        {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
        {WM_ACTIVATEAPP, "WM_ACTIVATEAPP"},
        {WM_SETCURSOR, "WM_SETCURSOR"},
        {WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE"},
        {WM_GETMINMAXINFO, "WM_GETMINMAXINFO"},
        {WM_SETFONT, "WM_SETFONT"},
        {WM_GETFONT, "WM_GETFONT"},
        {WM_SETICON, "WM_SETICON"},
        {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"},
        {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
        {WM_NCCREATE, "WM_NCCREATE"},
        {WM_NCDESTROY, "WM_NCDESTROY"},
        {WM_NCCALCSIZE, "WM_NCCALCSIZE"},
        {WM_NCPAINT, "WM_NCPAINT"},
        {WM_NCACTIVATE, "WM_NCACTIVATE"},
        {WM_GETDLGCODE, "WM_GETDLGCODE"},
        {WM_KEYDOWN, "WM_KEYDOWN"},
        {WM_KEYUP, "WM_KEYUP"},
        {WM_CHAR, "WM_CHAR"},
        {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
        {WM_SYSCHAR, "WM_SYSCHAR"},
        {WM_INITDIALOG, "WM_INITDIALOG"},
        {WM_COMMAND, "WM_COMMAND"},
        {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
        {WM_TIMER, "WM_TIMER"},
        {WM_HSCROLL, "WM_HSCROLL"},
        {WM_VSCROLL, "WM_VSCROLL"},
        {WM_CTLCOLORDLG, "WM_CTLCOLORDLG"},
        {WM_CTLCOLORSCROLLBAR, "WM_CTLCOLORSCROLLBAR"},
        {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
        {WM_LBUTTONUP, "WM_LBUTTONUP"},
        {WM_PARENTNOTIFY, "WM_PARENTNOTIFY"},
        {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"},
        {DM_GETDEFID, "DM_GETDEFID"},
        {SBM_SETSCROLLINFO, "SBM_SETSCROLLINFO"},
        {WM_CHANGEUISTATE, "WM_CHANGEUISTATE"},
        {WM_UPDATEUISTATE, "WM_UPDATEUISTATE"},
        {WM_QUERYUISTATE, "WM_QUERYUISTATE"},
        {WM_GETTEXT, "WM_GETTEXT"},
        {WM_QUERYNEWPALETTE, "WM_QUERYNEWPALETTE"},
        {WM_STYLECHANGING, "WM_STYLECHANGING"},
        {WM_STYLECHANGED, "WM_STYLECHANGED"},
        {CallCreateDialogWindow, "CreateDialogWindow"},
        {CallAddSegmentBars, "AddSegmentBars"},
        {CallGetModuleHandleA, "GetModuleHandleA"},
        {CallLoadIconA, "LoadIconA"},
        {CallInitSegmentBars, "InitSegmentBars"},
        {CallShowModeless, "ShowModeless"},
        {CallIsDialogMessageA, "IsDialogMessageA"},
        {CallTranslateMessage, "TranslateMessage"},
        {CallDispatchMessageA, "DispatchMessageA"},
        {CallSleep, "Sleep"},
        {WM_QUIT, "WM_QUIT"},
        {WM_APP, "WM_APP"},
        {WM_APP + 1, "WM_APP+1"},
        {WM_APP + 2, "WM_APP+2"},
        {WM_APP + 3, "WM_APP+3"},
    };
    for (const auto& entry : Names)
        if (entry.Message == message)
            return entry.Name;
    return "";
}

// Dispatches what is queued now; the number of messages taken.
static int32_t DispatchQueued()
{
    int32_t count = 0;
    MSG message;
    // Messages posted while dispatching are taken in the same loop. WM_QUIT is removed like the
    // others and does not end it, and IsDialogMessageA is not called, so dialog keys are not
    // translated here.
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
        count++;
    }
    return count;
}

void PumpFor(int32_t milliseconds)
{
    LARGE_INTEGER start = ReadCounter();
    // The queue is dispatched at least once, even for a time of 0.
    do {
        DispatchQueued();
        Sleep(5);
    } while (MillisecondsSince(start) < milliseconds);
}

void FlushMessages(int32_t milliseconds)
{
    enum { QuietTime = 50 };
    PumpFor(milliseconds);
    LARGE_INTEGER start = ReadCounter();
    LARGE_INTEGER quietSince = start;
    // Each dispatched message restarts the quiet time: one taken at 40 ms moves the earliest end
    // to about 90 ms. The second limit ends the wait when the queue never falls quiet.
    while (MillisecondsSince(quietSince) < QuietTime && MillisecondsSince(start) < HungDeadline) {
        if (DispatchQueued() != 0)
            quietSince = ReadCounter();
        Sleep(5);
    }
    ClearCalls();
}

int32_t PumpUntil(int32_t (*condition)(), int32_t milliseconds)
{
    LARGE_INTEGER start = ReadCounter();
    // The condition is tested first, so one that already holds returns 1 without dispatching
    // anything.
    while (!condition()) {
        if (MillisecondsSince(start) > milliseconds)
            return 0;
        PumpFor(10);
    }
    return 1;
}

int32_t StepUntil(int32_t (*condition)(), int32_t milliseconds)
{
    LARGE_INTEGER start = ReadCounter();
    while (!condition()) {
        if (MillisecondsSince(start) > milliseconds)
            return 0;
        PumpStep(ExpectedPumpSleep);
    }
    return 1;
}

int32_t WaitUntil(int32_t (*condition)(), int32_t milliseconds)
{
    LARGE_INTEGER start = ReadCounter();
    while (!condition()) {
        if (MillisecondsSince(start) > milliseconds)
            return 0;
        // Nothing is dispatched here, so a condition that depends on a queued message being
        // handled would run into the time limit.
        Sleep(1);
    }
    return 1;
}

static BOOL CALLBACK DestroyLeftWindow(HWND window, LPARAM)
{
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    if (std::strcmp(name, "#32770") == 0 || std::strcmp(name, OtherWindowClass) == 0)
        DestroyWindow(window);
    return TRUE;
}

void ResetWindowLayer()
{
    StopSendHook();
    AllowDialogCreation();
    EnumThreadWindows(GetCurrentThreadId(), DestroyLeftWindow, 0);
    PumpFor(30);
    EXPECT_EQ(0, WindowRecordCount()) << "records left by an earlier case";
    ClockWindow = 0;
    SequenceWindow = 0;
    OtherWindow = 0;
    RunFlag = 0;
    SavedFocus = 0;
    ActiveDialog = 0;
    OpenDialogCount = 0;
    RandomState = 0xFFFFFFFFu;
    CreateClockState();
    for (int32_t digit = 1; digit <= DigitCount; digit++)
        for (int32_t segment = 1; segment <= SegmentCount; segment++)
            SweepDirection[digit][segment] = 1;
    ClearCalls();
}

RECT DialogRectToPixels(HWND window, int32_t x, int32_t y, int32_t width, int32_t height)
{
    RECT rect = {x, y, x + width, y + height};
    // Rounding each corner makes the pixel width depend on the position. With a horizontal base
    // unit of 6, one unit from x = 0 spans 0 to 2, but from x = 1 it spans 2 to 3.
    MapDialogRect(window, &rect);
    return rect;
}

RECT ChildRectInParent(HWND child)
{
    RECT rect = {0, 0, 0, 0};
    GetWindowRect(child, &rect);
    // The rectangle is passed as its two corner points; NULL as the source means screen
    // coordinates.
    MapWindowPoints(NULL, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::string RectText(const RECT& rect)
{
    char text[80];
    std::snprintf(text, sizeof text, "(%ld,%ld)-(%ld,%ld)", rect.left, rect.top, rect.right, rect.bottom);
    return text;
}

LARGE_INTEGER ReadCounter()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now;
}

double MillisecondsSince(LARGE_INTEGER start)
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    // Computed in floating point, so fractions of a millisecond survive: 5000 ticks at 10 MHz give
    // 0.5.
    return 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

HWND CreateOtherWindow()
{
    static ATOM OtherClass = 0;
    // The class is registered once per process, since registering the same name again would fail.
    if (OtherClass == 0) {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(NULL);
        windowClass.hCursor = LoadCursorA(NULL, reinterpret_cast<LPCSTR>(IDC_ARROW));
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        windowClass.lpszClassName = OtherWindowClass;
        OtherClass = RegisterClassA(&windowClass);
    }
    // The style lacks WS_VISIBLE, so the caller has to show the window. ResetWindowLayer finds it
    // by its class name if a case leaves it behind.
    return CreateWindowExA(0, OtherWindowClass, "Other", WS_OVERLAPPEDWINDOW, 1200, 600, 240, 160, NULL, NULL,
                           GetModuleHandleA(NULL), NULL);
}

static int32_t OtherWindowTookActivation()
{
    return GetActiveWindow() == OtherWindow && ActiveDialog == 0;
}

void DeactivateClockWindow()
{
    OtherWindow = CreateOtherWindow();
    ShowWindow(OtherWindow, SW_SHOW);
    SetForegroundWindow(OtherWindow);
    ASSERT_TRUE(PumpUntil(OtherWindowTookActivation, HungDeadline)) << "the other window was not activated";
    PumpFor(50);
}

void ReactivateClockWindow()
{
    SetForegroundWindow(ClockWindow);
    ASSERT_TRUE(PumpUntil(ClockWindowIsActive, HungDeadline)) << "the clock window was not activated again";
    PumpFor(50);
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The three callbacks are set before the tests run, because comparing rows depends on them.
    CallName = MessageName;
    CallToken = ResolveToken;
    CallMayPass = PlatformPaintCallPasses;
    if (!SetProcessDefaults(GetModuleHandleA(NULL))) {
        std::fprintf(stderr, "the process-wide defaults could not be set\n");
        return 1;
    }
    return RunAllTestsAlone();
}
