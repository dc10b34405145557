// The one place that takes messages from the thread's queue.
#include "window/MessagePump.h"

#include <windows.h>

#include "window/DialogLayer.h"

int32_t PumpStep(int32_t milliseconds)
{
    // Taken before peeking: a message sent from another thread during PeekMessageA may
    // change ActiveDialog, and the message removed in this call keeps the old routing.
    HWND dialog = ActiveDialog;
    MSG message;
    if (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
        if (IsWindow(dialog) && IsDialogMessageA(dialog, &message))
            return OpenDialogCount;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    } else {
        Sleep(static_cast<DWORD>(milliseconds));
    }
    return OpenDialogCount;
}
