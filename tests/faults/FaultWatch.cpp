// Starts a program and watches it from outside until it ends: every window its process
// creates or shows, everything it writes to its standard output and error, and its exit
// code. An event hook that runs inside the watched process reads the class of every window
// as it is made, so that even a window that lives only for a moment is told apart from the
// platform's. With "close", it closes the program's clock window once it is shown, as a
// user would, which shows that the watch sees the windows it is meant to see.
// Usage: FaultWatch EXPECTEDEXITCODE PROGRAM [close]
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/faults/WindowEventHook.h"
#include "tests/observer/ClockObserver.h"

static DWORD WatchedProcess = 0;
static HookedWindows* Hooked = 0;

// The windows found by looking, as a second view beside the hook's: shown ones among them.
enum { LookedCapacity = 256 };
static HWND Looked[LookedCapacity];
static int32_t LookedShown[LookedCapacity];
static int32_t LookedCount = 0;

static BOOL CALLBACK LookAtWindow(HWND window, LPARAM)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != WatchedProcess)
        return TRUE;
    int32_t index = 0;
    while (index < LookedCount && Looked[index] != window)
        index++;
    if (index == LookedCount && LookedCount < LookedCapacity)
        Looked[LookedCount++] = window;
    if (index < LookedCount && IsWindowVisible(window))
        LookedShown[index] = 1;
    return TRUE;
}

static void CloseClockWhenShown()
{
    WindowFilter filter;
    ClockFilter(&filter, WatchedProcess);
    HWND clock = FindClockWindow(filter);
    if (clock != 0)
        PostMessageA(clock, WM_SYSCOMMAND, SC_CLOSE, 0);
}

static DWORD PendingBytes(HANDLE pipe)
{
    DWORD available = 0;
    PeekNamedPipe(pipe, NULL, 0, NULL, &available, NULL);
    return available;
}

// The hook's DLL lies beside this program.
static HMODULE LoadHook()
{
    char path[MAX_PATH] = "";
    DWORD length = GetModuleFileNameA(NULL, path, sizeof path);
    while (length > 0 && path[length - 1] != '\\' && path[length - 1] != '/')
        length--;
    std::snprintf(path + length, sizeof path - length, "WindowEventHook.dll");
    return LoadLibraryA(path);
}

static int32_t HookedEntryOf(HWND window)
{
    LONG count = HookedEntryCount(Hooked);
    for (LONG index = 0; index < count; index++)
        if (Hooked->Entries[index].Window == window)
            return index;
    return -1;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: FaultWatch EXPECTEDEXITCODE PROGRAM [close]\n");
        return 2;
    }
    DWORD expectedExit = static_cast<DWORD>(std::atoi(argv[1]));
    int32_t closeWhenShown = argc > 3 && std::strcmp(argv[3], "close") == 0;
    char commandLine[MAX_PATH + 2];
    WindowsPath(argv[2], commandLine, sizeof commandLine);

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
    HANDLE outputRead, outputWrite, errorRead, errorWrite;
    CreatePipe(&outputRead, &outputWrite, &inherit, 65536);
    CreatePipe(&errorRead, &errorWrite, &inherit, 65536);
    SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errorRead, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outputWrite;
    startup.hStdError = errorWrite;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessA(NULL, commandLine, NULL, NULL, TRUE, CREATE_SUSPENDED, NULL, NULL, &startup, &started)) {
        std::printf("FAIL cannot start %s (error %lu)\n", commandLine, GetLastError());
        return 1;
    }
    CloseHandle(outputWrite);
    CloseHandle(errorWrite);
    WatchedProcess = started.dwProcessId;

    // The block the hook writes to, and the hook, before the program's first instruction.
    char blockName[64];
    std::snprintf(blockName, sizeof blockName, HookedWindowsNameFormat, WatchedProcess);
    HANDLE mapping =
        CreateFileMappingA(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, sizeof(HookedWindows), blockName);
    Hooked = mapping != 0
                 ? static_cast<HookedWindows*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(HookedWindows)))
                 : 0;
    HMODULE hookModule = LoadHook();
    WINEVENTPROC procedure = hookModule != 0 ? reinterpret_cast<WINEVENTPROC>(reinterpret_cast<void*>(
                                                   GetProcAddress(hookModule, WindowEventProcedureName)))
                                             : 0;
    HWINEVENTHOOK hook = Hooked != 0 && procedure != 0
                             ? SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_SHOW, hookModule, procedure,
                                               WatchedProcess, 0, WINEVENT_INCONTEXT)
                             : 0;
    if (hook == 0) {
        std::printf("FAIL the event hook cannot be set (error %lu)\n", GetLastError());
        TerminateProcess(started.hProcess, 99);
        return 1;
    }
    ResumeThread(started.hThread);

    LONGLONG start = CounterNow();
    int32_t timedOut = 0;
    for (;;) {
        DWORD wait = MsgWaitForMultipleObjects(1, &started.hProcess, FALSE, 1, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        EnumWindows(LookAtWindow, 0);
        if (closeWhenShown)
            CloseClockWhenShown();
        if (wait == WAIT_OBJECT_0)
            break;
        if (CounterMilliseconds(start, CounterNow()) > HungMilliseconds) {
            timedOut = 1;
            TerminateProcess(started.hProcess, 99);
            WaitForSingleObject(started.hProcess, HungMilliseconds);
            break;
        }
    }
    UnhookWinEvent(hook);

    DWORD exitCode = 0;
    GetExitCodeProcess(started.hProcess, &exitCode);
    DWORD outputBytes = PendingBytes(outputRead);
    DWORD errorBytes = PendingBytes(errorRead);
    // A window found by looking but unknown to the hook would mean that the hook missed it.
    for (int32_t index = 0; index < LookedCount; index++) {
        int32_t entry = HookedEntryOf(Looked[index]);
        if (entry < 0)
            std::printf("window %p found by looking, unknown to the hook\n", static_cast<void*>(Looked[index]));
        else if (LookedShown[index])
            Hooked->Entries[entry].Shown = 1;
    }
    // CoInitialize makes COM's hidden apartment window; that one belongs to the platform.
    LONG count = HookedEntryCount(Hooked);
    int32_t dialogs = 0, shown = 0, unnamed = 0, programWindows = 0;
    for (LONG index = 0; index < count; index++) {
        const HookedWindow& entry = Hooked->Entries[index];
        std::printf("window %p class \"%s\"%s%s%s\n", static_cast<void*>(entry.Window), entry.ClassName,
                    entry.Created ? " created" : "", entry.Shown ? " shown" : "", entry.Destroyed ? " destroyed" : "");
        dialogs += entry.Created && std::strcmp(entry.ClassName, "#32770") == 0;
        shown += entry.Shown != 0;
        unnamed += entry.ClassName[0] == 0;
        programWindows += std::strcmp(entry.ClassName, "OleMainThreadWndClass") != 0;
    }
    int32_t unknown = 0;
    for (int32_t index = 0; index < LookedCount; index++)
        unknown += HookedEntryOf(Looked[index]) < 0;
    std::printf(
        "watch: exit code %lu, %ld windows (%d shown, %d dialogs, %d of no class, %ld dropped, %d unknown to the "
        "hook), %lu bytes on stdout, %lu on stderr%s\n",
        exitCode, count, shown, dialogs, unnamed, Hooked->Dropped, unknown, outputBytes, errorBytes,
        timedOut ? ", timed out" : "");

    int32_t failed = timedOut || exitCode != expectedExit || outputBytes != 0 || errorBytes != 0 || unnamed != 0 ||
                     Hooked->Dropped != 0 || unknown != 0;
    if (closeWhenShown)
        failed |= dialogs == 0 || shown == 0;
    else
        failed |= programWindows != 0 || shown != 0;
    std::printf("%s\n", failed ? "FAIL" : "ok");
    return failed;
}
