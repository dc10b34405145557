// Shared ground of the in-process window tests: the reset between cases, the queue flush, and
// the recording of handler calls and sent messages for the comparison with tables.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/CallSequence.h"
#include "tests/support/ExpectedPass.h"
#include "tests/support/ExpectedWindow.h"

// The style of the clock window's template: the window's (tests/support/ExpectedWindow.h) but
// hidden, for the dialog layer shows the window itself.
enum : DWORD { ClockTemplateStyle = ExpectedWindowStyle & ~static_cast<DWORD>(WS_VISIBLE) };

// Calls are recorded as rows of tests/support/CallSequence.h: Kind the message or one of the
// calls below, Target the window, First and Second the wParam and lParam, Text a text argument
// (for SBM_SETSCROLLINFO the request, as ScrollRequestText gives it), State these bits:
enum WindowCallState : uint32_t {
    WhileHidden = 1,   // IsWindowVisible(Target) was false when the call came
    WhileVisible = 2,
    RunFlagWas0 = 4,
    RunFlagWas1 = 8,
    CharQueued = 16,   // WM_KEYDOWN: its WM_CHAR was already queued when it was dispatched
};

// The calls that the call recorder writes into the recording, in the place of a message.
enum RecordedCallKind : UINT {
    CallCreateDialogWindow = 0x10001,   // Target parent, First style, Second extended style, Text caption
    CallAddSegmentBars,                 // Target the window
    CallGetModuleHandleA,               // Second the name's address
    CallLoadIconA,                      // First the module, Text the name
    CallInitSegmentBars,                // Target ClockWindow at the time
    CallShowModeless,                   // Target the window, First the handler
    CallIsDialogMessageA,               // Target the dialog, First the message, Second its wParam
    CallTranslateMessage,               // Target the message's window, First the message, Second its wParam
    CallDispatchMessageA,               // the same
    CallSleep,                          // First the milliseconds
};

// The focus before and after a call of the recording handler, by the call's index in
// RecordedCalls: no table compares it, so it is kept beside the rows.
struct HandlerFocus {
    HWND Before;
    HWND After;
};
extern HandlerFocus RecordedFocus[CallCapacity];

// A scroll request as text: the names of its mask, the fields the mask names, and its size
// when that is not 28, e.g. "RANGE|PAGE|POS min=0 max=100 page=10 pos=0".
std::string ScrollRequestText(const SCROLLINFO& info);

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
// Records a call of the given kind with the window's visibility and RunFlag; its index, or -1.
int32_t RecordCall(HWND window, UINT kind, WPARAM wParam, LPARAM lParam, const char* text);
// 1 when the clock window is the active window and ActiveDialog says so.
int32_t ClockWindowIsActive();
// BuildClockWindow, then waits for the activation and records the handler from then on.
void BuildActiveClockWindow();

// The window that the tokens and the send hook refer to instead of ClockWindow, or 0.
extern HWND SequenceWindow;

// The messages that a bar's creation sends as a send hook records them: the platform's own
// creation messages (some of them optional), the parent's notice (with the flags given:
// OptionalCall, or 0 where it must come), then the window's font and the creation scroll state
// 0..100, page 10, position 0, both asking for a redraw. Without the closing empty row.
std::vector<Call> BarCreationMessages(uintptr_t bar, uint32_t parentNoticeFlags);

// Records every message sent to ClockWindow or to one of its children (WH_CALLWNDPROC).
void StartSendHook();
void StopSendHook();

// A thread hook that makes the creation of every dialog window fail.
void RefuseDialogCreation();
void AllowDialogCreation();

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
// Runs the program's PumpStep, with the main loop's sleep (tests/support/ExpectedPass.h), until
// condition() holds; 0 when it does not within the given time.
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
// Takes the activation from the clock window to another window of the test, and waits for it.
void DeactivateClockWindow();
// Gives the activation back to the clock window, and waits for it.
void ReactivateClockWindow();

// The last template that the dialog manager's CreateDialogIndirectParamA was given, copied as it
// came, in WindowTests only (CallRecorder.cpp); all 0 before the first.
extern BYTE GivenDialogTemplate[68];
