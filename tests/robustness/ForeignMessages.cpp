// Messages that only the platform sends, posted to the running clock by another program:
// none of them may take away the clock's ability to show the time and to close. Each row
// starts a clock of its own, posts the message three times, and then closes the clock as
// its close button does, unless the row's message is itself the end.
// Usage: ForeignMessages PROGRAM
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "tests/observer/ClockObserver.h"

struct ForeignMessage {
    const char* Name;
    UINT Message;
    WPARAM WParam;
    LPARAM LParam;
    int32_t EndsClock;   // WM_CLOSE from outside ends the loop and leaves the window to the process
};

// Passes seen after the three posts; each pass takes one queued message.
enum { HandledWithinPasses = 6 };

static const ForeignMessage Rows[] = {
    {"WM_NCDESTROY", WM_NCDESTROY, 0, 0, 0},
    {"WM_DESTROY", WM_DESTROY, 0, 0, 0},
    {"WM_INITDIALOG", WM_INITDIALOG, 0, 0, 0},
    {"WM_NCCREATE", WM_NCCREATE, 0, 0, 0},
    {"WM_CREATE", WM_CREATE, 0, 0, 0},
    {"WM_QUERYENDSESSION", WM_QUERYENDSESSION, 0, 0, 0},
    {"WM_ENDSESSION", WM_ENDSESSION, TRUE, 0, 0},
    {"WM_SHOWWINDOW hide", WM_SHOWWINDOW, FALSE, 0, 0},
    {"WM_ENABLE off", WM_ENABLE, FALSE, 0, 0},
    {"WM_QUIT", WM_QUIT, 0, 0, 0},
    {"WM_CLOSE", WM_CLOSE, 0, 0, 1},
};

static int32_t RunRow(const char* program, const ForeignMessage& row)
{
    PROCESS_INFORMATION started;
    if (!StartClock(program, 0, &started)) {
        std::printf("FAIL %s: cannot start the clock\n", row.Name);
        return 0;
    }
    HWND clock = WaitForClockWindow(started.dwProcessId, HungMilliseconds);
    ClockReading reading;
    int32_t ok = clock != 0 && WaitForShownTime(clock, HungMilliseconds, &reading);
    const char* problem = ok ? 0 : "the clock did not come up";
    for (int32_t round = 0; ok && round < 3; round++)
        PostMessageA(clock, row.Message, row.WParam, row.LParam);
    DWORD exitCode = STILL_ACTIVE;
    if (ok && row.EndsClock) {
        if (!WaitForExit(started.hProcess, HungMilliseconds, &exitCode))
            problem = "the clock did not end";
    } else if (ok) {
        char rules[160] = "";
        // The clock takes one queued message a pass: once it has made passes enough, it has
        // taken the three.
        if (!WaitForPasses(clock, HandledWithinPasses, HungMilliseconds, &reading))
            problem = "the clock stopped after the messages";
        else if (!WaitForShownTime(clock, HungMilliseconds, &reading))
            problem = "the clock no longer shows the time";
        else if (FindBarProblem(reading, rules, sizeof rules))
            problem = "a bar breaks its rules";
        else if (!CloseClock(clock, started.hProcess, HungMilliseconds, &exitCode))
            problem = "SC_CLOSE does not end the clock any more";
    }
    if (problem == 0 && exitCode != 0)
        problem = "the clock ended with an exit code other than 0";
    StopProcess(&started);
    std::printf("%s %s posted three times%s%s\n", problem == 0 ? "ok  " : "FAIL", row.Name, problem ? ": " : "",
                problem ? problem : "");
    return problem == 0;
}

int main(int argc, char** argv)
{
    std::setvbuf(stdout, NULL, _IONBF, 0);
    if (argc != 2) {
        std::fprintf(stderr, "usage: ForeignMessages PROGRAM\n");
        return 2;
    }
    int32_t failures = 0;
    for (const ForeignMessage& row : Rows)
        failures += !RunRow(argv[1], row);
    StopReaders();
    return failures == 0 ? 0 : 1;
}
