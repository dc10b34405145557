// The floor of the main loop: a bare program with 42 scroll bars in a plain dialog that
// sends, per pass, the clock's requests for the current local time (page 5 and the next
// sweep level for a lit segment, page 1 for a dark one), then reads the time, then takes
// one message or sleeps 10 ms. It keeps the bars' handles and nothing else of the clock.
#include "bench/BareBarLayout.h"
#include "bench/BareWindow.h"
#include "bench/BenchCounters.h"

enum { LitPage = 5, DarkPage = 1, TopLevel = 5 };

static HWND Dialog = 0;
static HWND Bars[BareBarCount];
static int32_t Lit[BareBarCount];
static int32_t Level[BareBarCount];
static int32_t Direction[BareBarCount];
static int32_t Running = 1;

static INT_PTR CALLBACK BareBarsProc(HWND, UINT message, WPARAM, LPARAM)
{
    if (message == WM_CLOSE) {
        Running = 0;
        return TRUE;
    }
    return FALSE;
}

static void SendScrollInfo(HWND bar, UINT mask, int32_t page, int32_t position)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = mask;
    info.nPage = static_cast<UINT>(page);
    info.nPos = position;
    SendMessageA(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
}

static void SendRequests()
{
    for (int32_t bar = 0; bar < BareBarCount; bar++) {
        if (!Lit[bar]) {
            SendScrollInfo(Bars[bar], SIF_PAGE, DarkPage, 0);
            continue;
        }
        Level[bar] += Direction[bar];
        if (Level[bar] == TopLevel || Level[bar] == 0)
            Direction[bar] = -Direction[bar];
        SendScrollInfo(Bars[bar], SIF_PAGE, LitPage, 0);
        SendScrollInfo(Bars[bar], SIF_POS, 0, Level[bar]);
    }
}

static void TakeMessageOrSleep()
{
    MSG message;
    if (!PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
        Sleep(10);
        return;
    }
    if (IsDialogMessageA(Dialog, &message))
        return;
    TranslateMessage(&message);
    DispatchMessageA(&message);
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    Dialog = CreateBareDialog("Bare bars", BareBarsProc);
    if (Dialog == 0)
        return 1;
    AddBareBars(Dialog, Bars);
    for (int32_t bar = 0; bar < BareBarCount; bar++) {
        Level[bar] = 1 + bar % 4;
        Direction[bar] = 1;
    }
    LightBareBars(Lit);
    ShowWindow(Dialog, SW_SHOW);
    UpdateWindow(Dialog);
    while (Running) {
        SendRequests();
        LightBareBars(Lit);
        CountPass();
        TakeMessageOrSleep();
    }
    return 0;
}
