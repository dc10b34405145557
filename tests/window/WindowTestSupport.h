// Shared ground of the in-process window tests: the reset between cases, the queue flush,
// the recording of handler calls and sent messages, and their comparison with tables.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

enum { ClockX = 99, ClockY = 90, ClockWidth = 762, ClockHeight = 208 };
enum : DWORD { ClockStyle = 0x94C800D4, ClockTemplateStyle = 0x84C800D4, ClockExStyle = 0x00010000 };

// One call seen by the recording handler, or one message seen by the send hook.
struct RecordedCall {
    HWND Window;
    UINT Message;
    WPARAM WParam;
    LPARAM LParam;
    int32_t Visible;       // IsWindowVisible(Window) when the call came
    int32_t RunFlagSeen;   // RunFlag when the call came
    HWND FocusBefore;      // GetFocus() before the forwarded call, and after it
    HWND FocusAfter;
    int32_t CharQueued;   // for WM_KEYDOWN: a WM_CHAR was already in the queue when it came
    SCROLLINFO Info;      // a copy of the request, for SBM_SETSCROLLINFO
    char Text[16];        // a text argument of a recorded call, cut short
};

// Values of the window and parameter fields that stand for handles known only at run time.
enum : uint32_t {
    TokenMark = 0x7AB00000,
    TokenClock = TokenMark | 0x10000,        // ClockWindow
    TokenClientSize = TokenMark | 0x20000,   // MAKELONG of the client size from MapDialogRect
    TokenBar = TokenMark | 0x30000,          // TokenBar | id: GetDlgItem(ClockWindow, id)
    TokenModule = TokenMark | 0x40000,       // GetModuleHandleA(NULL)
    TokenIcon = TokenMark | 0x50000,         // the program's icon: LoadIconA(the module, "0L")
};

// The calls that the call recorder writes into the recording, in the place of a message.
enum RecordedCallKind : UINT {
    CallCreateDialogWindow = 0x10001,   // Window parent, WParam style, LParam extended style, Text caption
    CallAddSegmentBars,                 // Window the window
    CallGetModuleHandleA,               // LParam the name
    CallLoadIconA,                      // WParam the module, Text the name
    CallInitSegmentBars,                // Window ClockWindow at the time
    CallShowModeless,                   // Window the window, WParam the handler
    CallIsDialogMessageA,               // Window the dialog, WParam the message, LParam its wParam
};

enum ExpectFlag : uint32_t {
    CheckWParam = 1,
    CheckLParam = 2,
    Optional = 4,
    WhileHidden = 8,   // the window was not yet visible
    RunFlagWas0 = 16,
    RunFlagWas1 = 32,
    CheckInfo = 64,    // SBM_SETSCROLLINFO: cbSize 28 and the fields that fMask names
    CheckCode = 128,   // LOWORD(wParam) only: a scroll code without its thumb position
    CheckText = 256,
    CharQueued = 512,   // WM_KEYDOWN: its WM_CHAR was queued before it was dispatched
    CheckParams = CheckWParam | CheckLParam,
};

// One row of an expected sequence; a table ends with a row whose Message is 0.
struct ExpectedCall {
    uint32_t Window;   // a token
    UINT Message;
    uint32_t Flags;
    uintptr_t WParam;
    intptr_t LParam;
    UINT Mask;   // with CheckInfo
    int32_t Min;
    int32_t Max;
    UINT Page;
    int32_t Pos;
    const char* Text;   // with CheckText
};

// Recorded calls, in order. Capacity is generous; calls beyond it are counted, not kept.
enum { RecordCapacity = 2048 };
extern RecordedCall Recorded[RecordCapacity];
extern int32_t RecordedCount;
void ClearRecorded();

// Messages of the platform that no test asserts on; dropped before they are recorded.
int32_t IsNoiseMessage(UINT message);

// Records each call and passes it on to ClockWindowProc.
int32_t RecordingHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Makes the recording handler the clock window's notification handler.
void RecordClockWindowHandler();
// Records, in WindowTests only (through the linker's --wrap), the calls of the window layer's
// operations and of a few platform functions: those that the recorded code makes itself, not
// those made inside the calls it records. A ShowModeless that is given ClockWindowProc is
// given the recording handler in its place, so that the handler's calls are recorded from the first.
void StartCallRecording();
void StopCallRecording();
// Appends a call of the given kind, for the call recorder.
RecordedCall* RecordCall(HWND window, UINT kind, WPARAM wParam, LPARAM lParam, const char* text);
// 1 when the clock window is the active window and ActiveDialog says so.
int32_t ClockWindowIsActive();
// BuildClockWindow, then waits for the activation and records the handler from then on.
void BuildActiveClockWindow();

// The window that the tokens and the send hook refer to instead of ClockWindow, or 0.
extern HWND SequenceWindow;

// Records every message sent to ClockWindow or to one of its children (WH_CALLWNDPROC).
void StartSendHook();
void StopSendHook();

// A thread hook that makes the creation of every dialog window fail.
void RefuseDialogCreation();
void AllowDialogCreation();

// Compares Recorded with the table; "" when they agree, otherwise the first mismatch by
// index followed by both lists.
std::string CompareSequence(const ExpectedCall* expected, const char* context);
// The same for the first calls only: the recording may go on after the table's last row.
std::string CompareSequenceStart(const ExpectedCall* expected, const char* context);
// Lists the recorded calls, for a failure message.
std::string DumpRecorded();
int32_t CountRecorded(UINT message);

// A wait that only a hung program or platform reaches, in milliseconds.
enum { HungDeadline = 30000 };

// Dispatches whatever arrives for the given time and then until the queue has stayed empty a
// while (activation and painting under X are asynchronous, and late on a busy machine), then
// clears the recording.
void FlushMessages(int32_t milliseconds);
// Dispatches for the given time and keeps the recording.
void PumpFor(int32_t milliseconds);
// Dispatches until condition() holds; 0 when it does not within the given time.
int32_t PumpUntil(int32_t (*condition)(), int32_t milliseconds);
// Runs the program's PumpStep(10) until condition() holds; 0 when it does not within the given time.
int32_t StepUntil(int32_t (*condition)(), int32_t milliseconds);
// Waits until condition() holds without taking anything from the queue; 0 when it does not
// within the given time.
int32_t WaitUntil(int32_t (*condition)(), int32_t milliseconds);

// Destroys windows and hooks left by an earlier case and returns the window layer, the
// clock state and the generator to their start values.
void ResetWindowLayer();

// A rectangle given in dialog units of window, converted corner by corner.
RECT DialogRectToPixels(HWND window, int32_t x, int32_t y, int32_t width, int32_t height);
// A child's window rectangle in its parent's client coordinates.
RECT ChildRectInParent(HWND child);
std::string RectText(const RECT& rect);

// Milliseconds since an earlier reading of the performance counter.
LARGE_INTEGER ReadCounter();
double MillisecondsSince(LARGE_INTEGER start);

// Another top-level window of this thread, to take the activation away from the clock window.
HWND CreateOtherWindow();
