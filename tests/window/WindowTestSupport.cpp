// Shared ground of the in-process window tests: the reset between cases, the queue flush,
// the recording of handler calls and sent messages, and their comparison with tables.
#include "tests/window/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "window/ProcessDefaults.h"
#include "model/ClockState.h"
#include "model/RandomGenerator.h"
#include "window/ClockWindow.h"
#include "window/DialogLayer.h"
#include "window/MessagePump.h"
#include "window/SegmentBars.h"
#include "window/SegmentDisplay.h"
#include "window/WindowRecords.h"

RecordedCall Recorded[RecordCapacity];
int32_t RecordedCount = 0;
static int32_t LostCount = 0;
HWND SequenceWindow = 0;
static HHOOK SendHook = 0;
static HHOOK CreationHook = 0;
static const char OtherWindowClass[] = "QuorvaleOtherWindow";

void ClearRecorded()
{
    RecordedCount = 0;
    LostCount = 0;
}

static RecordedCall* AppendRecorded(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (RecordedCount >= RecordCapacity) {
        LostCount++;
        return 0;
    }
    RecordedCall* call = &Recorded[RecordedCount++];
    std::memset(call, 0, sizeof *call);
    call->Window = window;
    call->Message = message;
    call->WParam = wParam;
    call->LParam = lParam;
    call->Visible = IsWindowVisible(window) ? 1 : 0;
    call->RunFlagSeen = RunFlag;
    MSG pending;
    if (message == WM_KEYDOWN)
        call->CharQueued = PeekMessageA(&pending, NULL, WM_CHAR, WM_CHAR, PM_NOREMOVE) ? 1 : 0;
    return call;
}

int32_t IsNoiseMessage(UINT message)
{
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
    RecordedCall* call = IsNoiseMessage(message) ? 0 : AppendRecorded(window, message, wParam, lParam);
    HWND focusBefore = GetFocus();
    int32_t result = ClockWindowProc(window, message, wParam, lParam);
    if (call != 0) {
        call->FocusBefore = focusBefore;
        call->FocusAfter = GetFocus();
    }
    return result;
}

void RecordClockWindowHandler()
{
    WindowRecord* record = FindWindowRecord(ClockWindow);
    ASSERT_TRUE(record != 0) << "the clock window has no record";
    ASSERT_TRUE(record->Handler == ClockWindowProc) << "the clock window's handler is not ClockWindowProc";
    record->Handler = RecordingHandler;
}

RecordedCall* RecordCall(HWND window, UINT kind, WPARAM wParam, LPARAM lParam, const char* text)
{
    RecordedCall* call = AppendRecorded(window, kind, wParam, lParam);
    if (call != 0 && text != 0)
        std::snprintf(call->Text, sizeof call->Text, "%s", text);
    return call;
}

int32_t ClockWindowIsActive()
{
    return ClockWindow != 0 && GetActiveWindow() == ClockWindow && ActiveDialog == ClockWindow;
}

void BuildActiveClockWindow()
{
    BuildClockWindow(0);
    ASSERT_TRUE(IsWindow(ClockWindow));
    ASSERT_TRUE(PumpUntil(ClockWindowIsActive, HungDeadline)) << "the clock window was not activated";
    RecordClockWindowHandler();
    FlushMessages(150);
}

static HWND TokenWindow()
{
    return SequenceWindow != 0 ? SequenceWindow : ClockWindow;
}

static uintptr_t ResolveToken(uintptr_t value)
{
    if ((value & 0xFFF00000u) != TokenMark)
        return value;
    HWND window = TokenWindow();
    uint32_t kind = static_cast<uint32_t>(value) & 0xF0000u;
    if (kind == (TokenClock & 0xF0000u))
        return reinterpret_cast<uintptr_t>(window);
    if (kind == (TokenClientSize & 0xF0000u)) {
        RECT size = DialogRectToPixels(window, 0, 0, ClockWidth, ClockHeight);
        return static_cast<uintptr_t>(static_cast<DWORD>(MAKELONG(size.right - size.left, size.bottom - size.top)));
    }
    if (kind == (TokenModule & 0xF0000u))
        return reinterpret_cast<uintptr_t>(GetModuleHandleA(NULL));
    if (kind == (TokenIcon & 0xF0000u))
        return reinterpret_cast<uintptr_t>(LoadIconA(GetModuleHandleA(NULL), "0L"));
    return reinterpret_cast<uintptr_t>(GetDlgItem(window, static_cast<int>(value & 0xFFFFu)));
}

static LRESULT CALLBACK RecordSentMessage(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION) {
        const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        HWND root = TokenWindow();
        bool ours = root != 0 && (sent->hwnd == root || IsChild(root, sent->hwnd));
        if (ours && !IsNoiseMessage(sent->message)) {
            RecordedCall* call = AppendRecorded(sent->hwnd, sent->message, sent->wParam, sent->lParam);
            if (call != 0 && sent->message == SBM_SETSCROLLINFO && sent->lParam != 0)
                call->Info = *reinterpret_cast<const SCROLLINFO*>(sent->lParam);
        }
    }
    return CallNextHookEx(SendHook, code, wParam, lParam);
}

void StartSendHook()
{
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
    };
    for (const auto& entry : Names)
        if (entry.Message == message)
            return entry.Name;
    return "";
}

static std::string CallText(HWND window, UINT message, uintptr_t wParam, intptr_t lParam)
{
    char text[160];
    std::snprintf(text, sizeof text, "{%p %s(0x%04X) w=0x%08lX l=0x%08lX}", static_cast<void*>(window),
                  MessageName(message), message, static_cast<unsigned long>(wParam),
                  static_cast<unsigned long>(lParam));
    return text;
}

static std::string RecordedText(const RecordedCall& call)
{
    std::string text = CallText(call.Window, call.Message, call.WParam, call.LParam);
    char more[160];
    std::snprintf(more, sizeof more, " visible=%d RunFlag=%d", static_cast<int>(call.Visible),
                  static_cast<int>(call.RunFlagSeen));
    text += more;
    if (call.Text[0] != 0)
        text += std::string(" \"") + call.Text + "\"";
    if (call.CharQueued)
        text += " (WM_CHAR queued)";
    if (call.Message == SBM_SETSCROLLINFO) {
        std::snprintf(more, sizeof more, " info{size=%u mask=%u min=%d max=%d page=%u pos=%d}", call.Info.cbSize,
                      call.Info.fMask, call.Info.nMin, call.Info.nMax, call.Info.nPage, call.Info.nPos);
        text += more;
    }
    return text;
}

static std::string ExpectedText(const ExpectedCall& row)
{
    HWND window = reinterpret_cast<HWND>(ResolveToken(row.Window));
    std::string text = CallText(window, row.Message, ResolveToken(row.WParam),
                                static_cast<intptr_t>(ResolveToken(static_cast<uintptr_t>(row.LParam))));
    char more[160];
    std::snprintf(more, sizeof more, " flags=0x%X", row.Flags);
    text += more;
    if (row.Flags & CheckText)
        text += std::string(" \"") + row.Text + "\"";
    if (row.Flags & CheckInfo) {
        std::snprintf(more, sizeof more, " info{mask=%u min=%d max=%d page=%u pos=%d}", row.Mask, row.Min, row.Max,
                      row.Page, row.Pos);
        text += more;
    }
    return text;
}

std::string DumpRecorded()
{
    std::string text;
    for (int32_t index = 0; index < RecordedCount; index++) {
        char number[16];
        std::snprintf(number, sizeof number, "  %3d ", static_cast<int>(index));
        text += number + RecordedText(Recorded[index]) + "\n";
    }
    if (LostCount != 0)
        text += "  (" + std::to_string(LostCount) + " more not kept)\n";
    return text;
}

static std::string DumpExpected(const ExpectedCall* expected)
{
    std::string text;
    for (int32_t index = 0; expected[index].Message != 0; index++) {
        char number[16];
        std::snprintf(number, sizeof number, "  %3d ", static_cast<int>(index));
        text += number + ExpectedText(expected[index]) + "\n";
    }
    return text;
}

// The fields of a scroll request that its mask names.
static int32_t InfoMatches(const ExpectedCall& row, const SCROLLINFO& info)
{
    if (info.cbSize != 28 || info.fMask != row.Mask)
        return 0;
    if ((row.Mask & SIF_RANGE) && (info.nMin != row.Min || info.nMax != row.Max))
        return 0;
    if ((row.Mask & SIF_PAGE) && info.nPage != row.Page)
        return 0;
    if ((row.Mask & SIF_POS) && info.nPos != row.Pos)
        return 0;
    return 1;
}

static int32_t Matches(const ExpectedCall& row, const RecordedCall& call)
{
    if (row.Message != call.Message)
        return 0;
    if (reinterpret_cast<HWND>(ResolveToken(row.Window)) != call.Window)
        return 0;
    if ((row.Flags & CheckWParam) && ResolveToken(row.WParam) != call.WParam)
        return 0;
    if ((row.Flags & CheckCode) && LOWORD(ResolveToken(row.WParam)) != LOWORD(call.WParam))
        return 0;
    if ((row.Flags & CheckLParam) &&
        static_cast<LPARAM>(ResolveToken(static_cast<uintptr_t>(row.LParam))) != call.LParam)
        return 0;
    if ((row.Flags & WhileHidden) && call.Visible)
        return 0;
    if ((row.Flags & RunFlagWas0) && call.RunFlagSeen != 0)
        return 0;
    if ((row.Flags & RunFlagWas1) && call.RunFlagSeen != 1)
        return 0;
    if ((row.Flags & CheckInfo) && !InfoMatches(row, call.Info))
        return 0;
    if ((row.Flags & CheckText) && std::strcmp(row.Text, call.Text) != 0)
        return 0;
    if ((row.Flags & CharQueued) && !call.CharQueued)
        return 0;
    return 1;
}

static std::string Mismatch(const ExpectedCall* expected, const char* context, const std::string& what)
{
    return std::string(context) + ": " + what + "\nexpected:\n" + DumpExpected(expected) + "recorded:\n" +
           DumpRecorded();
}

static std::string CompareRecorded(const ExpectedCall* expected, const char* context, int32_t prefixOnly)
{
    int32_t row = 0;
    int32_t index = 0;
    while (expected[row].Message != 0 && index < RecordedCount) {
        const RecordedCall& call = Recorded[index];
        if (Matches(expected[row], call)) {
            row++;
            index++;
        } else if (expected[row].Flags & Optional) {
            row++;
        } else if (IsPlatformPaintMessage(call.Message)) {
            index++;
        } else {
            return Mismatch(expected, context,
                            "first mismatch at recorded " + std::to_string(index) + ", expected row " +
                                std::to_string(row) + ": expected " + ExpectedText(expected[row]) + ", got " +
                                RecordedText(call));
        }
    }
    while (expected[row].Message != 0 && (expected[row].Flags & Optional))
        row++;
    if (expected[row].Message != 0)
        return Mismatch(expected, context,
                        "recording ended at " + std::to_string(index) + "; missing row " + std::to_string(row) + ": " +
                            ExpectedText(expected[row]));
    if (prefixOnly)
        return "";
    while (index < RecordedCount && IsPlatformPaintMessage(Recorded[index].Message))
        index++;
    if (index < RecordedCount || LostCount != 0)
        return Mismatch(expected, context,
                        "unexpected call at recorded " + std::to_string(index) + ": " +
                            (index < RecordedCount ? RecordedText(Recorded[index]) : std::string("(lost)")));
    return "";
}

std::string CompareSequence(const ExpectedCall* expected, const char* context)
{
    return CompareRecorded(expected, context, 0);
}

std::string CompareSequenceStart(const ExpectedCall* expected, const char* context)
{
    return CompareRecorded(expected, context, 1);
}

int32_t CountRecorded(UINT message)
{
    int32_t count = 0;
    for (int32_t index = 0; index < RecordedCount; index++)
        if (Recorded[index].Message == message)
            count++;
    return count;
}

// Dispatches what is queued now; the number of messages taken.
static int32_t DispatchQueued()
{
    int32_t count = 0;
    MSG message;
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
    while (MillisecondsSince(quietSince) < QuietTime && MillisecondsSince(start) < HungDeadline) {
        if (DispatchQueued() != 0)
            quietSince = ReadCounter();
        Sleep(5);
    }
    ClearRecorded();
}

int32_t PumpUntil(int32_t (*condition)(), int32_t milliseconds)
{
    LARGE_INTEGER start = ReadCounter();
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
        PumpStep(10);
    }
    return 1;
}

int32_t WaitUntil(int32_t (*condition)(), int32_t milliseconds)
{
    LARGE_INTEGER start = ReadCounter();
    while (!condition()) {
        if (MillisecondsSince(start) > milliseconds)
            return 0;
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
    RunFlag = 0;
    SavedFocus = 0;
    ActiveDialog = 0;
    OpenDialogCount = 0;
    RandomState = 0xFFFFFFFFu;
    CreateClockState();
    for (int32_t digit = 1; digit <= DigitCount; digit++)
        for (int32_t segment = 1; segment <= SegmentCount; segment++)
            SweepDirection[digit][segment] = 1;
    ClearRecorded();
}

RECT DialogRectToPixels(HWND window, int32_t x, int32_t y, int32_t width, int32_t height)
{
    RECT rect = {x, y, x + width, y + height};
    MapDialogRect(window, &rect);
    return rect;
}

RECT ChildRectInParent(HWND child)
{
    RECT rect = {0, 0, 0, 0};
    GetWindowRect(child, &rect);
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
    return 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

HWND CreateOtherWindow()
{
    static ATOM OtherClass = 0;
    if (OtherClass == 0) {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(NULL);
        windowClass.hCursor = LoadCursorA(NULL, reinterpret_cast<LPCSTR>(IDC_ARROW));
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        windowClass.lpszClassName = OtherWindowClass;
        OtherClass = RegisterClassA(&windowClass);
    }
    return CreateWindowExA(0, OtherWindowClass, "Other", WS_OVERLAPPEDWINDOW, 1200, 600, 240, 160, NULL, NULL,
                           GetModuleHandleA(NULL), NULL);
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!SetProcessDefaults(GetModuleHandleA(NULL))) {
        std::fprintf(stderr, "the process-wide defaults could not be set\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
