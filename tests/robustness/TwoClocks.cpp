// Two clocks at once: both open at the same place, each found by its own process id; each
// shows the time, and each closes on its own while the other runs on and shows the time.
// Usage: TwoClocks PROGRAM
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tests/observer/ClockObserver.h"

// Starts the given program twice, finds each window by its process id, compares places and shown
// times, then closes one clock and tests the survivor before closing that too. main runs this once
// with clock 1 closed first and once with clock 2. A failed check is printed and counted in
// Failures, from which main takes its exit code.
struct RunningClock {
    PROCESS_INFORMATION Process;
    HWND Window;
};

static int32_t Failures = 0;

static void Check(int32_t holds, const char* what, int32_t clockNumber)
{
    if (!holds) {
        std::printf("FAIL clock %d: %s\n", clockNumber, what);
        Failures++;
    }
}

static int32_t ShowsTimeAndRules(const RunningClock& clock, int32_t clockNumber)
{
    // Both checks use this one reading, so the bar problem, if there is one, belongs to the same
    // bars as the time.
    ClockReading reading;
    int32_t shows = WaitForShownTime(clock.Window, HungMilliseconds, &reading);
    if (!shows)
        PrintReading("reading", reading);
    Check(shows, "does not show the local time", clockNumber);
    char problem[160] = "";
    int32_t broken = FindBarProblem(reading, problem, sizeof problem);
    Check(!broken, problem, clockNumber);
    return shows && !broken;
}

// Closes clock number first of the two, then the other; 1 and 2 are the order of starting.
static void RunCase(const char* program, int32_t first)
{
    std::printf("case: two clocks, clock %d closed first\n", first);
    // Three entries let the clock numbers 1 and 2 serve as indexes; entry 0 stays unused.
    RunningClock clocks[3] = {};
    for (int32_t number = 1; number <= 2; number++) {
        if (!StartClock(program, 0, &clocks[number].Process)) {
            Check(0, "cannot be started", number);
            return;
        }
        clocks[number].Window = WaitForClockWindow(clocks[number].Process.dwProcessId, HungMilliseconds);
        Check(clocks[number].Window != 0, "has no window of its own process", number);
    }
    // The comparisons need both windows; with one missing, the case goes straight to stopping the
    // processes.
    if (clocks[1].Window != 0 && clocks[2].Window != 0) {
        Check(clocks[1].Window != clocks[2].Window, "shares its window with the other", 2);
        RECT places[3];
        GetWindowRect(clocks[1].Window, &places[1]);
        GetWindowRect(clocks[2].Window, &places[2]);
        Check(EqualRect(&places[1], &places[2]), "is not at the place of the other", 2);
        ShowsTimeAndRules(clocks[1], 1);
        ShowsTimeAndRules(clocks[2], 2);

        // The other number of the pair: 3 - 1 = 2 and 3 - 2 = 1.
        int32_t second = 3 - first;
        // Not 0, so the first exit code check cannot pass on a code that was never written.
        DWORD code = STILL_ACTIVE;
        Check(CloseClock(clocks[first].Window, clocks[first].Process.hProcess, HungMilliseconds, &code),
              "did not end on SC_CLOSE", first);
        Check(code == 0, "ended with an exit code other than 0", first);
        // A timeout of 0 only asks: WAIT_TIMEOUT means that the process still runs.
        Check(WaitForSingleObject(clocks[second].Process.hProcess, 0) == WAIT_TIMEOUT, "ended with the other", second);
        Check(IsWindowVisible(clocks[second].Window), "lost its window with the other", second);
        Check(WaitForClockWindow(clocks[first].Process.dwProcessId, 0) == 0, "still has a window after closing", first);
        ShowsTimeAndRules(clocks[second], second);
        Check(CloseClock(clocks[second].Window, clocks[second].Process.hProcess, HungMilliseconds, &code),
              "did not end on SC_CLOSE", second);
        Check(code == 0, "ended with an exit code other than 0", second);
    }
    StopProcess(&clocks[1].Process);
    StopProcess(&clocks[2].Process);
}

int main(int argc, char** argv)
{
    // Unbuffered, so that lines already printed are not lost if the run hangs or is killed.
    std::setvbuf(stdout, NULL, _IONBF, 0);
    if (argc != 2) {
        std::fprintf(stderr, "usage: TwoClocks PROGRAM\n");
        return 2;
    }
    RunCase(argv[1], 1);
    RunCase(argv[1], 2);
    std::printf("%s\n", Failures == 0 ? "ok" : "FAIL");
    StopReaders();
    return Failures == 0 ? 0 : 1;
}
