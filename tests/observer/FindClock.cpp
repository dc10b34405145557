// The observer's first and last job: starting the clock, finding its window among the
// desktop's top-level windows (WindowFilter), and its end (the exit code, a close, a stop).
#include "tests/observer/ClockObserver.h"

#include <cstdio>
#include <cstring>

#include "tests/support/ExpectedWindow.h"

// ---- starting the clock and finding its window

void WindowsPath(const char* path, char* out, size_t size)
{
    // A path from the root gets a drive, so "/tmp/a.exe" becomes "Z:\tmp\a.exe"; a relative path
    // or one with a drive letter keeps its start.
    std::snprintf(out, size, "%s%s", path[0] == '/' ? "Z:" : "", path);
    for (char* letter = out; *letter != 0; letter++)
        if (*letter == '/')
            *letter = '\\';
}

// Returns 1 when the process was created. The caller then owns both handles in started, which
// StopProcess closes.
int32_t StartClock(const char* program, const char* arguments, PROCESS_INFORMATION* started)
{
    char path[MAX_PATH + 2];
    char commandLine[2 * MAX_PATH];
    WindowsPath(program, path, sizeof path);
    // The quotes keep a program path with spaces together as the first argument.
    std::snprintf(commandLine, sizeof commandLine, "\"%s\"%s%s", path, arguments != 0 ? " " : "",
                  arguments != 0 ? arguments : "");
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    // Cleared first, so that after a failed start StopProcess finds a null process handle and does
    // nothing.
    std::memset(started, 0, sizeof *started);
    return CreateProcessA(path, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, started) != 0;
}

void ClockFilter(WindowFilter* filter, DWORD processId)
{
    // Zero means no excluded windows and visible ones only; a processId of 0 accepts a window of
    // any process.
    std::memset(filter, 0, sizeof *filter);
    filter->ProcessId = processId;
    filter->Caption = ExpectedCaption;
}

int32_t IsClockWindow(HWND window, const WindowFilter& filter)
{
    for (int32_t index = 0; index < filter.ExcludedCount; index++)
        if (filter.Excluded[index] == window)
            return 0;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (filter.ProcessId != 0 && processId != filter.ProcessId)
        return 0;
    if (!filter.Hidden && !IsWindowVisible(window))
        return 0;
    if (filter.Caption == 0)
        return 1;
    // A longer caption is cut to 63 characters before the comparison, which is exact and
    // case-sensitive.
    char caption[64] = "";
    GetWindowTextA(window, caption, sizeof caption);
    return std::strcmp(caption, filter.Caption) == 0;
}

struct WindowSearch {
    const WindowFilter* Filter;
    HWND Found;
};

static BOOL CALLBACK LookAtWindow(HWND window, LPARAM parameter)
{
    WindowSearch* search = reinterpret_cast<WindowSearch*>(parameter);
    if (!IsClockWindow(window, *search->Filter))
        return TRUE;
    // The first match wins: FALSE ends the enumeration.
    search->Found = window;
    return FALSE;
}

HWND FindClockWindow(const WindowFilter& filter)
{
    WindowSearch search = {&filter, 0};
    // EnumWindows also returns FALSE when the callback stops it, so Found alone tells the result.
    EnumWindows(LookAtWindow, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

// Searches at least once, even with 0 milliseconds, and returns 0 when the time runs out.
HWND WaitForWindow(const WindowFilter& filter, int32_t milliseconds)
{
    LONGLONG start = CounterNow();
    for (;;) {
        HWND found = FindClockWindow(filter);
        if (found != 0 || CounterMilliseconds(start, CounterNow()) > milliseconds)
            return found;
        Sleep(20);
    }
}

HWND WaitForClockWindow(DWORD processId, int32_t milliseconds)
{
    WindowFilter filter;
    ClockFilter(&filter, processId);
    return WaitForWindow(filter, milliseconds);
}

// ---- the end

int32_t WaitForExit(HANDLE process, int32_t milliseconds, DWORD* exitCode)
{
    *exitCode = STILL_ACTIVE;
    // A timeout and a failed wait both return 0 and leave STILL_ACTIVE in exitCode.
    if (WaitForSingleObject(process, static_cast<DWORD>(milliseconds)) != WAIT_OBJECT_0)
        return 0;
    GetExitCodeProcess(process, exitCode);
    return 1;
}

int32_t CloseClock(HWND clock, HANDLE process, int32_t milliseconds, DWORD* exitCode)
{
    // Posted, not sent: a hung clock cannot block the observer here, and the wait below stays
    // bounded by milliseconds.
    PostMessageA(clock, WM_SYSCOMMAND, SC_CLOSE, 0);
    return WaitForExit(process, milliseconds, exitCode);
}

void StopProcess(PROCESS_INFORMATION* started)
{
    if (started->hProcess == 0)
        return;
    // A wait of 0 only polls, so a process that has already ended keeps its own exit code instead
    // of 99.
    if (WaitForSingleObject(started->hProcess, 0) != WAIT_OBJECT_0) {
        TerminateProcess(started->hProcess, 99);
        // TerminateProcess only starts the end; this waits for it before the handles go.
        WaitForSingleObject(started->hProcess, HungMilliseconds);
    }
    CloseHandle(started->hProcess);
    CloseHandle(started->hThread);
    // Cleared handles make a second call harmless.
    started->hProcess = 0;
    started->hThread = 0;
}
