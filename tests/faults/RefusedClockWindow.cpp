// An entry point for a build of the program in which the platform refuses to create the
// clock window: a thread hook turns down every window of the dialog class.
#include <windows.h>

#include <cstring>

#include "driver/ClockMain.h"

enum { DialogClassAtom = 0x8002 };

static HHOOK CreationHook = 0;

static int32_t IsDialogClass(HWND window, const CREATESTRUCTA* creation)
{
    const char* name = creation->lpszClass;
    if (IS_INTRESOURCE(name))
        return reinterpret_cast<ULONG_PTR>(name) == DialogClassAtom;
    if (std::strcmp(name, "#32770") == 0)
        return 1;
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    return std::strcmp(className, "#32770") == 0;
}

static LRESULT CALLBACK RefuseDialogs(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND) {
        const CBT_CREATEWNDA* creation = reinterpret_cast<const CBT_CREATEWNDA*>(lParam);
        if (IsDialogClass(reinterpret_cast<HWND>(wParam), creation->lpcs))
            return 1;   // nonzero: the window is not created
    }
    return CallNextHookEx(CreationHook, code, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    CreationHook = SetWindowsHookExA(WH_CBT, RefuseDialogs, 0, GetCurrentThreadId());
    if (CreationHook == 0)
        ExitProcess(3);   // not the program's 255, so the test tells a missing hook apart
    ExitProcess(static_cast<UINT>(RunProcess()));
}
