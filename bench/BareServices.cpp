// The platform services that the bare dialog starts on request: COM and the common
// controls, as the clock must start them, loaded at run time so that the plain bare dialog
// imports neither library.
#include "bench/BareServices.h"

#include <windows.h>

#include <commctrl.h>

#include <cstring>

typedef HRESULT(WINAPI* CoInitializeProc)(void*);
typedef BOOL(WINAPI* InitCommonControlsExProc)(const INITCOMMONCONTROLSEX*);

static void StartComAndControls()
{
    HMODULE ole = LoadLibraryA("ole32.dll");
    HMODULE controls = LoadLibraryA("comctl32.dll");
    if (ole == 0 || controls == 0)
        return;
    CoInitializeProc coInitialize =
        reinterpret_cast<CoInitializeProc>(reinterpret_cast<void*>(GetProcAddress(ole, "CoInitialize")));
    InitCommonControlsExProc initialise = reinterpret_cast<InitCommonControlsExProc>(
        reinterpret_cast<void*>(GetProcAddress(controls, "InitCommonControlsEx")));
    if (coInitialize != 0)
        coInitialize(NULL);
    INITCOMMONCONTROLSEX classes = {8, 0x706F};
    if (initialise != 0)
        initialise(&classes);
}

void StartRequestedServices(const char* commandLine)
{
    if (std::strstr(commandLine, "com") != 0)
        StartComAndControls();
}
