// The floor of the main loop: a bare program with 42 scroll bars in a plain dialog that
// sends, per pass, the clock's requests for the current local time (page 5 and the next
// sweep level for a lit segment, page 1 for a dark one), then reads the time, then takes
// one message or sleeps 10 ms. It keeps the bars' handles and nothing else of the clock.
#include "bench/BareBarLayout.h"
#include "bench/BareWindow.h"
#include "bench/BenchCounters.h"

static HWND Dialog = 0;
static int32_t Running = 1;

static INT_PTR CALLBACK BareBarsProc(HWND, UINT message, WPARAM, LPARAM)
{
    if (message == WM_CLOSE) {
        Running = 0;
        return TRUE;
    }
    return FALSE;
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
    StartBareBars(Dialog);
    while (Running) {
        SendBareRequests(Dialog, 0);
        LightBareBars();
        CountPass();
        TakeMessageOrSleep();
    }
    return 0;
}
