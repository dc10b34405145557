// Process start and end, and the program's main function.
#include "driver/ClockMain.h"

#include <commctrl.h>
#include <objbase.h>

#include "driver/CommandLine.h"
#include "driver/MainLoop.h"
#include "window/ProcessDefaults.h"
#include "model/ClockState.h"
#include "model/TimeSampling.h"
#include "window/ClockWindow.h"

enum : DWORD {
    StartupControlClasses = ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES | ICC_TAB_CLASSES |
                            ICC_PROGRESS_CLASS | ICC_HOTKEY_CLASS | ICC_PAGESCROLLER_CLASS | ICC_NATIVEFNTCTL_CLASS |
                            ICC_STANDARD_CLASSES,
    MainControlClasses = ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_INTERNET_CLASSES,
};
enum { ExitFailure = 255 };

typedef BOOL(WINAPI* InitCommonControlsExProc)(const INITCOMMONCONTROLSEX*);

// The controls are initialised through the library found at run time, with the old
// initialiser where the library has no InitCommonControlsEx.
static void InitialiseCommonControls()
{
    HMODULE library = LoadLibraryA("COMCTL32.DLL");
    if (library == 0)
        return;
    InitCommonControlsExProc initialise = reinterpret_cast<InitCommonControlsExProc>(
        reinterpret_cast<void*>(GetProcAddress(library, "InitCommonControlsEx")));
    if (initialise != 0) {
        INITCOMMONCONTROLSEX controls = {sizeof(INITCOMMONCONTROLSEX), MainControlClasses};
        initialise(&controls);
    } else {
        InitCommonControls();
    }
    // Safe only because the program's static import of the library keeps it loaded.
    FreeLibrary(library);
}

int32_t ClockMain(HINSTANCE, HINSTANCE, const char*, int32_t)
{
    InitialiseCommonControls();
    CreateClockState();
    for (int32_t digit = 1; digit <= DigitCount; digit++)
        for (int32_t segment = 1; segment <= SegmentCount; segment++)
            SweepDirection[digit][segment] = 1;
    SampleTime();
    BuildClockWindow(0);
    // Without a window no close can come, and the loop would run for ever.
    if (ClockWindow == 0)
        return ExitFailure;
    RunMainLoop();
    return 0;
}

int32_t RunProcess()
{
    CoInitialize(NULL);

    STARTUPINFOA startup;
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    int32_t showCommand = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
    const char* commandLine = SkipProgramName(GetCommandLineA());
    HINSTANCE instance = GetModuleHandleA(NULL);

    if (!SetProcessDefaults(instance)) {
        CoUninitialize();
        return ExitFailure;
    }
    INITCOMMONCONTROLSEX controls = {sizeof(INITCOMMONCONTROLSEX), StartupControlClasses};
    InitCommonControlsEx(&controls);

    int32_t result = ClockMain(instance, 0, commandLine, showCommand);

    ReleaseClockState();
    ReleaseProcessDefaults();
    CoUninitialize();
    return result;
}
