// The long run: starts the clock and, once a second for the given minutes, checks that its
// bars show the local time and keep their rules; once a minute it counts what the clock's
// process holds. One line per minute goes to the output for the soak script, which adds the
// memory it reads from the Linux side and judges the growth.
// Usage: SoakWatch PROGRAM MINUTES
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/observer/ClockObserver.h"
#include "tests/robustness/ProcessResources.h"

enum { CheckOffsetMilliseconds = 300, ReportedFailures = 20 };

// Sleeps until a little after the next change of the local second, when the clock has had
// a pass or two to show it.
static void SleepToNextCheck()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    int32_t delay = CheckOffsetMilliseconds - now.wMilliseconds;
    if (delay < 100)
        delay += 1000;
    Sleep(static_cast<DWORD>(delay));
}

// One check: readings until one of them can say how early a time it may show (a reading two
// passes before it), which then must show a second from then to its end, with every bar in its
// rules. One reading in a row may show no time: one whose reads the change of a second cut in two.
static int32_t CheckOnce(HWND clock, char* problem, size_t size)
{
    WatchProgress progress;
    StartProgress(&progress);
    LONGLONG start = CounterNow();
    int32_t unreadable = 0;
    for (;;) {
        ClockReading reading;
        ReadClock(clock, &reading);
        AddReading(&progress, reading);
        int32_t shows = EarliestShownTime(progress) >= 0 ? ShowsLocalTime(progress) : -1;
        if (shows == 1)
            return !FindBarProblem(reading, problem, size);
        unreadable = shows == 0 && std::strchr(reading.TimeText, '?') != 0 ? unreadable + 1 : 0;
        if ((shows == 0 && unreadable != 1) || CounterMilliseconds(start, CounterNow()) > HungMilliseconds) {
            std::snprintf(problem, size, "the bars show %s", reading.TimeText);
            return 0;
        }
        Sleep(1);
    }
}

static void PrintMinute(int32_t minute, HANDLE process, DWORD processId, int32_t checks, int32_t failures)
{
    ProcessCounts counts;
    CountProcessResources(process, processId, &counts);
    std::printf("minute %d checks=%d failures=%d handles=%d gdi=%d windows=%d guigdi=%d guiuser=%d guierror=%lu "
                "handlecount=%d\n",
                minute, checks, failures, counts.Handles, counts.GdiObjects, counts.Windows, counts.GuiGdiObjects,
                counts.GuiUserObjects, static_cast<unsigned long>(counts.GuiError), counts.HandleCount);
}

int main(int argc, char** argv)
{
    std::setvbuf(stdout, NULL, _IONBF, 0);
    if (argc != 3) {
        std::fprintf(stderr, "usage: SoakWatch PROGRAM MINUTES\n");
        return 2;
    }
    int32_t minutes = std::atoi(argv[2]);
    char program[MAX_PATH + 2];
    WindowsPath(argv[1], program, sizeof program);
    PROCESS_INFORMATION started;
    if (!StartClock(program, 0, &started)) {
        std::printf("FAIL cannot start %s\n", program);
        return 1;
    }
    std::printf("soak: clock %s process %lu\n", program, static_cast<unsigned long>(started.dwProcessId));
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, started.dwProcessId);
    HWND clock = WaitForClockWindow(started.dwProcessId, HungMilliseconds);
    ClockReading reading;
    if (clock == 0 || process == 0 || !WaitForShownTime(clock, HungMilliseconds, &reading)) {
        std::printf("FAIL the clock did not come up showing the time\n");
        TerminateProcess(started.hProcess, 99);
        return 1;
    }

    int32_t checks = 0, failures = 0, ended = 0;
    PrintMinute(0, process, started.dwProcessId, checks, failures);
    for (int32_t second = 1; second <= minutes * 60 && !ended; second++) {
        SleepToNextCheck();
        checks++;
        char problem[160] = "";
        if (WaitForSingleObject(started.hProcess, 0) == WAIT_OBJECT_0) {
            std::snprintf(problem, sizeof problem, "the clock's process ended");
            ended = 1;
        } else {
            CheckOnce(clock, problem, sizeof problem);
        }
        if (problem[0] != 0) {
            failures++;
            if (failures <= ReportedFailures) {
                SYSTEMTIME now;
                GetLocalTime(&now);
                std::printf("check FAIL at %02u:%02u:%02u.%03u: %s\n", now.wHour, now.wMinute, now.wSecond,
                            now.wMilliseconds, problem);
            }
        }
        if (second % 60 == 0)
            PrintMinute(second / 60, process, started.dwProcessId, checks, failures);
    }

    DWORD exitCode = STILL_ACTIVE;
    if (!ended && !CloseClock(clock, started.hProcess, HungMilliseconds, &exitCode)) {
        TerminateProcess(started.hProcess, 99);
        std::printf("FAIL SC_CLOSE did not end the clock\n");
    }
    if (ended)
        GetExitCodeProcess(started.hProcess, &exitCode);
    std::printf("soak: %d checks, %d failed; exit code %lu\n", checks, failures, static_cast<unsigned long>(exitCode));
    StopReaders();
    return failures == 0 && exitCode == 0 ? 0 : 1;
}
