// The clock window: its build, and the program's handler of its messages.
#include "window/ClockWindow.h"

#include "window/DialogLayer.h"
#include "window/SegmentBars.h"
#include "window/SegmentDisplay.h"

HWND ClockWindow = 0;
HWND SavedFocus = 0;
int32_t RunFlag = 0;

enum : DWORD {
    // No minimise, maximise or sizing frame.
    ClockWindowStyle = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT |
                       DS_NOFAILCREATE | DS_3DLOOK,
};

int32_t BuildClockWindow(HWND parent)
{
    ClockWindow = CreateDialogWindow(parent, "Quorvale", 99, 90, 762, 208, ClockWindowStyle, WS_EX_CONTROLPARENT);
    AddSegmentBars(ClockWindow);
    HICON icon = LoadIconA(GetModuleHandleA(NULL), "0L");
    SendMessageA(ClockWindow, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    InitSegmentBars();
    // Armed before the handler is registered, so no close can come first and be overwritten.
    RunFlag = 1;
    ShowModeless(ClockWindow, ClockWindowProc);
    return 0;
}

static void OnNcActivate(BOOL active)
{
    if (!active) {
        SavedFocus = GetFocus();
    } else if (SavedFocus != 0) {
        SetFocus(SavedFocus);
        SavedFocus = 0;
    }
}

int32_t ClockWindowProc(HWND, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_NCACTIVATE:
        OnNcActivate(static_cast<BOOL>(wParam));
        return 0;
    case WM_CLOSE:
        RunFlag = 0;
        return 0;
    }
    return 0;
}
