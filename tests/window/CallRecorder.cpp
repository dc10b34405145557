// The call recorder of WindowTests: the linker's --wrap routes the window layer's operations and a
// few platform functions through here (the options name them in CMakeLists.txt), so that what
// the program's own BuildClockWindow and PumpStep call is recorded in order, and how long
// PumpStep sleeps is its argument to Sleep, not a time measured; and the dialog template that the
// layer hands the dialog manager is kept.
#include <windows.h>

#include <cstring>

#include "tests/window/WindowTestSupport.h"
#include "window/ClockWindow.h"
#include "window/WindowRecords.h"

namespace {

// Gate for the whole recorder. While it is 0 the wrappers still raise and lower Depth and make the
// real call, but leave nothing in the record.
int32_t Recording = 0;
int32_t Depth = 0;   // calls under way through the recorder: what they call is not recorded

// Records a call made by the recorded code itself; 1 when it was recorded.
int32_t Record(HWND window, UINT kind, WPARAM wParam, LPARAM lParam, const char* text)
{
    // Only a call made at Depth 0 counts. BuildClockWindow's CreateDialogWindow arrives at 0 and
    // is recorded; its wrapper then raises Depth to 1, so a SendMessageA made inside the real
    // function passes unrecorded.
    if (!Recording || Depth != 0)
        return 0;
    RecordCall(window, kind, wParam, lParam, text);
    return 1;
}

}   // namespace

// Depth goes back to 0 as well, so that the first call after this one counts as made by the
// recorded code itself.
void StartCallRecording()
{
    Recording = 1;
    Depth = 0;
}

void StopCallRecording()
{
    Recording = 0;
}

// The window layer's operations, by their C++ names on i686 (the leading underscore is the
// platform's): cross-object calls only, which is all that --wrap redirects.
HWND WrappedCreateDialogWindow(HWND parent, const char* caption, int32_t x, int32_t y, int32_t width, int32_t height,
                               DWORD style,
                               DWORD extendedStyle) __asm__("___wrap__Z18CreateDialogWindowP6HWND__PKciiiimm");
// The linker binds a __real_ name to the original definition. Calling the plain CreateDialogWindow
// from this object would be redirected to the wrapper again and recurse without end.
HWND RealCreateDialogWindow(HWND parent, const char* caption, int32_t x, int32_t y, int32_t width, int32_t height,
                            DWORD style,
                            DWORD extendedStyle) __asm__("___real__Z18CreateDialogWindowP6HWND__PKciiiimm");
void WrappedAddSegmentBars(HWND window) __asm__("___wrap__Z14AddSegmentBarsP6HWND__");
void RealAddSegmentBars(HWND window) __asm__("___real__Z14AddSegmentBarsP6HWND__");
void WrappedInitSegmentBars() __asm__("___wrap__Z15InitSegmentBarsv");
void RealInitSegmentBars() __asm__("___real__Z15InitSegmentBarsv");
void WrappedShowModeless(HWND window, WindowHandler handler) __asm__("___wrap__Z12ShowModelessP6HWND__PFiS0_jjlE");
void RealShowModeless(HWND window, WindowHandler handler) __asm__("___real__Z12ShowModelessP6HWND__PFiS0_jjlE");

// The pattern of every wrapper here: record first, then raise Depth around the real call. Raised
// earlier, Depth would make Record drop the call itself; recorded after the real call, the entry
// would come behind whatever that call led to.
HWND WrappedCreateDialogWindow(HWND parent, const char* caption, int32_t x, int32_t y, int32_t width, int32_t height,
                               DWORD style, DWORD extendedStyle)
{
    // The new window does not exist yet, so the entry's target is the parent, and the two styles
    // travel as its parameters.
    Record(parent, CallCreateDialogWindow, style, static_cast<LPARAM>(extendedStyle), caption);
    Depth++;
    HWND window = RealCreateDialogWindow(parent, caption, x, y, width, height, style, extendedStyle);
    Depth--;
    return window;
}

void WrappedAddSegmentBars(HWND window)
{
    Record(window, CallAddSegmentBars, 0, 0, 0);
    Depth++;
    RealAddSegmentBars(window);
    Depth--;
}

void WrappedInitSegmentBars()
{
    // InitSegmentBars takes no window; ClockWindow as it stands at the call is recorded as the
    // target.
    Record(ClockWindow, CallInitSegmentBars, 0, 0, 0);
    Depth++;
    RealInitSegmentBars();
    Depth--;
}

void WrappedShowModeless(HWND window, WindowHandler handler)
{
    // The entry keeps the handler the caller passed, because Record runs before the swap.
    // RecordingHandler then takes the place of ClockWindowProc, and of no other handler, so that
    // the window's messages are seen too; an unrecorded call leaves the handler as it came.
    if (Record(window, CallShowModeless, reinterpret_cast<WPARAM>(handler), 0, 0) && handler == ClockWindowProc)
        handler = RecordingHandler;
    Depth++;
    RealShowModeless(window, handler);
    Depth--;
}

// The platform's functions, through their import pointers: --wrap=_imp__Name@bytes makes every
// reference to __imp__Name@bytes use the pointer defined here instead.
typedef HMODULE(WINAPI* GetModuleHandleAProc)(LPCSTR);
typedef HICON(WINAPI* LoadIconAProc)(HINSTANCE, LPCSTR);
typedef LRESULT(WINAPI* SendMessageAProc)(HWND, UINT, WPARAM, LPARAM);
typedef BOOL(WINAPI* IsDialogMessageAProc)(HWND, LPMSG);
typedef BOOL(WINAPI* TranslateMessageProc)(const MSG*);
typedef LRESULT(WINAPI* DispatchMessageAProc)(const MSG*);
typedef void(WINAPI* SleepProc)(DWORD);
typedef HWND(WINAPI* CreateDialogIndirectParamAProc)(HINSTANCE, LPCDLGTEMPLATEA, HWND, DLGPROC, LPARAM);

extern GetModuleHandleAProc RealGetModuleHandleA __asm__("___real__imp__GetModuleHandleA@4");
extern LoadIconAProc RealLoadIconA __asm__("___real__imp__LoadIconA@8");
extern SendMessageAProc RealSendMessageA __asm__("___real__imp__SendMessageA@16");
extern IsDialogMessageAProc RealIsDialogMessageA __asm__("___real__imp__IsDialogMessageA@8");
extern TranslateMessageProc RealTranslateMessage __asm__("___real__imp__TranslateMessage@4");
extern DispatchMessageAProc RealDispatchMessageA __asm__("___real__imp__DispatchMessageA@4");
extern SleepProc RealSleep __asm__("___real__imp__Sleep@4");
extern CreateDialogIndirectParamAProc
    RealCreateDialogIndirectParamA __asm__("___real__imp__CreateDialogIndirectParamA@20");

BYTE GivenDialogTemplate[68];

// Not a recorded call: the template it is given is kept, whoever calls it.
static HWND WINAPI KeepDialogTemplate(HINSTANCE instance, LPCDLGTEMPLATEA given, HWND parent, DLGPROC procedure,
                                      LPARAM parameter)
{
    if (given != 0)
        std::memcpy(GivenDialogTemplate, given, sizeof GivenDialogTemplate);
    return RealCreateDialogIndirectParamA(instance, given, parent, procedure, parameter);
}

static HMODULE WINAPI RecordGetModuleHandleA(LPCSTR name)
{
    // The name is kept both as a pointer value and as text, so a null name, the program's own
    // module, shows as a second parameter of 0.
    Record(0, CallGetModuleHandleA, 0, reinterpret_cast<LPARAM>(name), name);
    Depth++;
    HMODULE module = RealGetModuleHandleA(name);
    Depth--;
    return module;
}

static HICON WINAPI RecordLoadIconA(HINSTANCE module, LPCSTR name)
{
    // A name below 0x10000 is a resource number, not an address; reading it as text would fault,
    // so "#" stands in for it.
    Record(0, CallLoadIconA, reinterpret_cast<WPARAM>(module), reinterpret_cast<LPARAM>(name),
           IS_INTRESOURCE(name) ? "#" : name);
    Depth++;
    HICON icon = RealLoadIconA(module, name);
    Depth--;
    return icon;
}

static LRESULT WINAPI RecordSendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message number serves as the kind, which puts a WM_SETICON in the same sequence as the
    // Call... kinds.
    Record(window, message, wParam, lParam, 0);
    Depth++;
    LRESULT result = RealSendMessageA(window, message, wParam, lParam);
    Depth--;
    return result;
}

static BOOL WINAPI RecordIsDialogMessageA(HWND dialog, LPMSG message)
{
    // Target is the dialog asked, which can differ from the window the message is for.
    Record(dialog, CallIsDialogMessageA, message->message, static_cast<LPARAM>(message->wParam), 0);
    Depth++;
    BOOL result = RealIsDialogMessageA(dialog, message);
    Depth--;
    return result;
}

static BOOL WINAPI RecordTranslateMessage(const MSG* message)
{
    Record(message->hwnd, CallTranslateMessage, message->message, static_cast<LPARAM>(message->wParam), 0);
    Depth++;
    BOOL result = RealTranslateMessage(message);
    Depth--;
    return result;
}

static LRESULT WINAPI RecordDispatchMessageA(const MSG* message)
{
    // Depth stays raised while the window procedure runs, so what a handler calls during the
    // dispatch is not taken for a call of the pump.
    Record(message->hwnd, CallDispatchMessageA, message->message, static_cast<LPARAM>(message->wParam), 0);
    Depth++;
    LRESULT result = RealDispatchMessageA(message);
    Depth--;
    return result;
}

static void WINAPI RecordSleep(DWORD milliseconds)
{
    Record(0, CallSleep, milliseconds, 0, 0);
    Depth++;
    RealSleep(milliseconds);
    Depth--;
}

extern GetModuleHandleAProc WrappedGetModuleHandleA __asm__("___wrap__imp__GetModuleHandleA@4");
extern LoadIconAProc WrappedLoadIconA __asm__("___wrap__imp__LoadIconA@8");
extern SendMessageAProc WrappedSendMessageA __asm__("___wrap__imp__SendMessageA@16");
extern IsDialogMessageAProc WrappedIsDialogMessageA __asm__("___wrap__imp__IsDialogMessageA@8");
GetModuleHandleAProc WrappedGetModuleHandleA = RecordGetModuleHandleA;
LoadIconAProc WrappedLoadIconA = RecordLoadIconA;
SendMessageAProc WrappedSendMessageA = RecordSendMessageA;
IsDialogMessageAProc WrappedIsDialogMessageA = RecordIsDialogMessageA;
extern TranslateMessageProc WrappedTranslateMessage __asm__("___wrap__imp__TranslateMessage@4");
extern DispatchMessageAProc WrappedDispatchMessageA __asm__("___wrap__imp__DispatchMessageA@4");
extern SleepProc WrappedSleep __asm__("___wrap__imp__Sleep@4");
TranslateMessageProc WrappedTranslateMessage = RecordTranslateMessage;
DispatchMessageAProc WrappedDispatchMessageA = RecordDispatchMessageA;
SleepProc WrappedSleep = RecordSleep;
extern CreateDialogIndirectParamAProc
    WrappedCreateDialogIndirectParamA __asm__("___wrap__imp__CreateDialogIndirectParamA@20");
CreateDialogIndirectParamAProc WrappedCreateDialogIndirectParamA = KeepDialogTemplate;
