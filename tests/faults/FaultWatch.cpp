// Starts a program and watches it from outside until it ends: every window its process
// creates or shows, everything it writes to its standard output and error, and its exit
// code. The event hook sees even a window that lives only for a moment. With "close", it closes the program's clock
// window once it is shown, as a user would, which shows that the watch sees the windows it is meant to see. Usage:
// FaultWatch EXPECTEDEXITCODE PROGRAM [close]; exit code 0 ok, 1 failed, 3 undecided (a window whose class was gone).
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

enum { WatchCapacity = 64, TimeoutMilliseconds = 20000 };

struct SeenWindow {
    HWND Window;
    char ClassName[64];
    int32_t Shown;
    int32_t Created;   // reported by the platform's creation event, not only found by a look
    int32_t Named;     // its class could still be read when the watch first saw it
};

static SeenWindow Seen[WatchCapacity + 1];
static int32_t SeenCount = 0;
static DWORD WatchedProcess = 0;

static SeenWindow* Remember(HWND window)
{
    for (int32_t index = 1; index <= SeenCount; index++)
        if (Seen[index].Window == window)
            return &Seen[index];
    if (SeenCount == WatchCapacity)
        return &Seen[0];
    SeenWindow* entry = &Seen[++SeenCount];
    entry->Window = window;
    entry->Named = GetClassNameA(window, entry->ClassName, sizeof entry->ClassName) > 0;
    return entry;
}

static void CALLBACK OnWindowEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG objectId, LONG, DWORD, DWORD)
{
    if (window == 0 || objectId != OBJID_WINDOW)
        return;
    SeenWindow* entry = Remember(window);
    if (event == EVENT_OBJECT_CREATE)
        entry->Created = 1;
    if (event == EVENT_OBJECT_SHOW)
        entry->Shown = 1;
}

static BOOL CALLBACK LookAtWindow(HWND window, LPARAM)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == WatchedProcess) {
        SeenWindow* entry = Remember(window);
        if (IsWindowVisible(window))
            entry->Shown = 1;
    }
    return TRUE;
}

static void CloseClockWhenShown()
{
    for (int32_t index = 1; index <= SeenCount; index++) {
        char caption[32] = "";
        GetWindowTextA(Seen[index].Window, caption, sizeof caption);
        if (IsWindowVisible(Seen[index].Window) && std::strcmp(caption, "Quorvale") == 0)
            PostMessageA(Seen[index].Window, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
}

static DWORD PendingBytes(HANDLE pipe)
{
    DWORD available = 0;
    PeekNamedPipe(pipe, NULL, 0, NULL, &available, NULL);
    return available;
}

// A Linux path becomes the Windows path that Wine maps it to.
static void WindowsPath(const char* path, char* out, size_t size)
{
    std::snprintf(out, size, "%s%s", path[0] == '/' ? "Z:" : "", path);
    for (char* letter = out; *letter != 0; letter++)
        if (*letter == '/')
            *letter = '\\';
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
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_SHOW, NULL, OnWindowEvent, WatchedProcess, 0,
                                         WINEVENT_OUTOFCONTEXT);
    ResumeThread(started.hThread);

    DWORD start = GetTickCount();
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
        if (GetTickCount() - start > TimeoutMilliseconds) {
            timedOut = 1;
            TerminateProcess(started.hProcess, 99);
            WaitForSingleObject(started.hProcess, 5000);
            break;
        }
    }
    MSG message;
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
    if (hook != 0)
        UnhookWinEvent(hook);

    DWORD exitCode = 0;
    GetExitCodeProcess(started.hProcess, &exitCode);
    DWORD outputBytes = PendingBytes(outputRead);
    DWORD errorBytes = PendingBytes(errorRead);
    // CoInitialize makes COM's hidden apartment window; that one belongs to the platform.
    // The creation event comes to the watch after the fact: a window already destroyed by then
    // has no class left to read, and may have been anyone's. COM's window in a program that
    // ends at once is often such a one (nodefaults, 40 runs in a row: 2 on Wine 8, 8 on Wine 10).
    int32_t dialogs = 0, shown = 0, created = 0, programWindows = 0, unnamed = 0;
    for (int32_t index = 1; index <= SeenCount; index++) {
        const SeenWindow& entry = Seen[index];
        std::printf("window %p class \"%s\"%s%s%s\n", static_cast<void*>(entry.Window), entry.ClassName,
                    entry.Created ? " created" : "", entry.Shown ? " shown" : "",
                    entry.Named ? "" : " (destroyed before its class could be read)");
        dialogs += std::strcmp(entry.ClassName, "#32770") == 0;
        shown += entry.Shown;
        created += entry.Created;
        programWindows += entry.Named && std::strcmp(entry.ClassName, "OleMainThreadWndClass") != 0;
        unnamed += !entry.Named;
    }
    std::printf("watch: event hook %s, exit code %lu, %d windows (%d reported created, %d shown, %d dialogs), "
                "%lu bytes on stdout, %lu on stderr%s\n",
                hook != 0 ? "on" : "unavailable", exitCode, SeenCount, created, shown, dialogs, outputBytes, errorBytes,
                timedOut ? ", timed out" : "");

    int32_t failed = timedOut || exitCode != expectedExit || outputBytes != 0 || errorBytes != 0;
    if (closeWhenShown)
        failed |= dialogs == 0 || shown == 0;
    else
        failed |= programWindows != 0 || shown != 0;
    // Without the class of every window the run decides nothing; CheckFault.sh runs it again.
    if (!failed && !closeWhenShown && unnamed != 0) {
        std::printf("undecided\n");
        return 3;
    }
    std::printf("%s\n", failed ? "FAIL" : "ok");
    return failed;
}
