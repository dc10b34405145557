// The floor of start-up, memory and size: a program that shows an empty dialog from an
// in-memory template and waits for it to be closed. Given "com" on its command line it
// first starts COM and the common controls as the clock must, which shows what they cost.
#include "bench/BareServices.h"
#include "bench/BareWindow.h"
#include "bench/BenchCounters.h"

static INT_PTR CALLBACK BareDialogProc(HWND window, UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return TRUE;
    case WM_DESTROY:
        PostQuitMessage(0);
        return TRUE;
    }
    return FALSE;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    StartRequestedServices(commandLine);
    HWND dialog = CreateBareDialog("Bare dialog", BareDialogProc);
    if (dialog == 0)
        return 1;
    ShowWindow(dialog, SW_SHOW);
    UpdateWindow(dialog);
    MarkFirstPaint();
    MSG message;
    while (GetMessageA(&message, NULL, 0, 0) > 0) {
        if (!IsDialogMessageA(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return 0;
}
