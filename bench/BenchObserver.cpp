// The benchmark's observer, run under Wine beside the program it measures. It starts the
// program, reports how long the program took to stand fully painted, reads the program's
// pass count at the start and end of a quiet window, and then watches the program's bars
// from outside to time how soon each new second shows on them.
//
//   BenchObserver SETTLE_MS WINDOW_MS TICKS PROGRAM [ARGUMENTS]
//
// Lines on standard output, times in ms since the program was created:
//   painted MS              the program's first full paint
//   begin PASSES MS         the quiet window: nothing is asked of the program in it
//   end PASSES MS
//   ticks-begin PASSES MS   only when TICKS > 0
//   tick MS PASSES          per second: from its start to the bars showing it, and how
//                           many passes the program counted meanwhile
//   miss                    a second the bars did not show within one second
//   wrong SHOWN EXPECTED    the 42 bars read after a tick showed another time
//   rounds ROUNDS REQUESTS  how often the observer asked, and how many bars in all
//   ticks-end PASSES MS
// Then it waits for a line on standard input (the driver reads the program's figures from
// Linux meanwhile), closes the program with WM_CLOSE and prints "exit CODE".
#include <windows.h>
#include <mmsystem.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/BenchCounters.h"
#include "tests/observer/ClockObserver.h"
#include "tests/support/ExpectedGlyphs.h"

enum { TickTimeout = 1000 };

static LARGE_INTEGER Frequency;
static LARGE_INTEGER Created;
static DWORD ProgramId = 0;

static LONGLONG Now()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

static double MillisSinceCreation(LONGLONG counter)
{
    return static_cast<double>(counter - Created.QuadPart) * 1000.0 / static_cast<double>(Frequency.QuadPart);
}

// The measured program's shown window, whatever its caption.
static HWND ProgramWindow()
{
    WindowFilter filter;
    ClockFilter(&filter, ProgramId);
    filter.Caption = 0;
    return FindClockWindow(filter);
}

// Under Wine a scroll-info request to another process's bar is a sent message, answered
// only while that program looks at its queue (once per pass of the clock's main loop), and
// every answer is work done inside the program's pass. So the observer asks as little as
// it can: one bar while it waits for a tick, and all 42 once per tick to check the digits.
static int32_t HasAllBars(HWND window)
{
    for (int32_t number = 1; number <= ObservedBars; number++)
        if (window == 0 || GetDlgItem(window, BarIdOfNumber(number)) == 0)
            return 0;
    return 1;
}

static int32_t ShownPage(int32_t number)
{
    return LastBarReading(number).Page;
}

// The six digits the bars show, as text; a digit whose lit segments form no glyph is '?'.
static void DecodeBars(char* text)
{
    for (int32_t digit = 1; digit <= ExpectedDigits; digit++) {
        text[digit - 1] = '?';
        for (int32_t value = 0; value < 10; value++) {
            int32_t same = 1;
            for (int32_t segment = 1; segment <= ExpectedSegments; segment++)
                if ((ShownPage((digit - 1) * ExpectedSegments + segment) == ExpectedLitPage) !=
                    (ExpectedSegment(value, segment) == 1))
                    same = 0;
            if (same)
                text[digit - 1] = static_cast<char>('0' + value);
        }
    }
    text[ExpectedDigits] = 0;
}

// The bar (number 1..42) that changes last in the program's request order when the time
// text goes from one value to the other, or 0 when no bar changes. Its answer marks the pass
// that showed the new time with the least delay after its request.
static int32_t LastChangedBar(const char* from, const char* to)
{
    for (int32_t number = ObservedBars; number >= 1; number--) {
        int32_t digit = (number - 1) / ExpectedSegments;
        int32_t segment = (number - 1) % ExpectedSegments + 1;
        if (ExpectedSegment(from[digit] - '0', segment) != ExpectedSegment(to[digit] - '0', segment))
            return number;
    }
    return 0;
}

// The local time as the clock shows it, and the counter value at which its second began,
// both from one reading of the precise system time.
static void ReadSecond(char* text, LONGLONG* secondStart)
{
    LONGLONG before = Now();
    FILETIME system;
    GetSystemTimePreciseAsFileTime(&system);
    LONGLONG after = Now();
    ULARGE_INTEGER units;
    units.LowPart = system.dwLowDateTime;
    units.HighPart = system.dwHighDateTime;
    LONGLONG intoSecond = static_cast<LONGLONG>(units.QuadPart % 10000000);
    *secondStart = (before + after) / 2 - intoSecond * Frequency.QuadPart / 10000000;
    FILETIME local;
    SYSTEMTIME time;
    FileTimeToLocalFileTime(&system, &local);
    FileTimeToSystemTime(&local, &time);
    std::sprintf(text, "%02u%02u%02u", time.wHour, time.wMinute, time.wSecond);
}

// Times how soon each new second shows: from the start of the second to the answer of the
// watched bar that first reports its new page. Once timed, all 42 bars are read and must
// decode to the new time. Every millisecond the time is read and, when the request in
// flight has been answered, the next one goes out.
static void WatchTicks(int32_t ticks, const BenchCounters* counters)
{
    HWND window = ProgramWindow();
    if (!HasAllBars(window)) {
        std::printf("error bars not found\n");
        return;
    }
    char expected[ExpectedDigits + 1] = "";
    char current[ExpectedDigits + 1];
    char shown[ExpectedDigits + 1];
    LONGLONG secondStart = 0;
    LONG passesAtStart = 0;
    int32_t watched = 0;       // the bar being polled for the pending tick, or 0
    int32_t watchedPage = 0;   // the page it shows once the tick has taken effect
    // A round of all 42 bars in flight: 2 for the first, which only fills the slots (its
    // second may have begun before the watch, so the bars may rightly show the one before),
    // 1 for the check after a tick.
    int32_t checking = 2;
    int32_t timedTicks = 0;
    int32_t rounds = 1;
    int32_t requests = ObservedBars;
    AskBars(window, 1, ObservedBars);
    while (timedTicks < ticks) {
        LONGLONG start;
        ReadSecond(current, &start);
        if (std::strcmp(current, expected) != 0) {
            if (watched != 0) {
                std::printf("miss\n");
                timedTicks++;
            }
            // The first second seen only starts the watch: its start was not observed.
            watched = expected[0] != 0 ? LastChangedBar(expected, current) : 0;
            if (watched != 0) {
                int32_t digit = (watched - 1) / ExpectedSegments;
                int32_t segment = (watched - 1) % ExpectedSegments + 1;
                watchedPage = ExpectedSegment(current[digit] - '0', segment) ? ExpectedLitPage : ExpectedDarkPage;
            }
            std::strcpy(expected, current);
            secondStart = start;
            passesAtStart = counters->Passes;
        }
        if (BarsAnswered()) {
            if (checking) {
                DecodeBars(shown);
                if (checking == 1 && std::strcmp(shown, expected) != 0 && watched == 0)
                    std::printf("wrong %s %s\n", shown, expected);
                checking = 0;
            } else if (watched != 0 && ShownPage(watched) == watchedPage) {
                std::printf("tick %.3f %ld\n",
                            MillisSinceCreation(LastBarReading(watched).AnsweredAt) - MillisSinceCreation(secondStart),
                            static_cast<long>(counters->Passes - passesAtStart));
                std::fflush(stdout);
                timedTicks++;
                watched = 0;
                checking = 1;
                AskBars(window, 1, ObservedBars);
                requests += ObservedBars;
                rounds++;
            }
            if (!checking && watched != 0) {
                AskBars(window, watched, watched);
                requests++;
                rounds++;
            }
        }
        if (watched != 0 && MillisSinceCreation(Now()) - MillisSinceCreation(secondStart) > TickTimeout) {
            std::printf("miss\n");
            timedTicks++;
            watched = 0;
        }
        Sleep(1);
    }
    std::printf("rounds %d %d\n", rounds, requests);
}

static void Report(const char* what, const BenchCounters* counters)
{
    std::printf("%s %ld %.3f\n", what, static_cast<long>(counters->Passes), MillisSinceCreation(Now()));
    std::fflush(stdout);
}

int main(int argumentCount, char** arguments)
{
    if (argumentCount < 5) {
        std::fprintf(stderr, "usage: BenchObserver SETTLE_MS WINDOW_MS TICKS PROGRAM [ARGUMENTS]\n");
        return 2;
    }
    int32_t settle = std::atoi(arguments[1]);
    int32_t window = std::atoi(arguments[2]);
    int32_t ticks = std::atoi(arguments[3]);
    const char* program = arguments[4];
    QueryPerformanceFrequency(&Frequency);
    timeBeginPeriod(1);

    HANDLE mapping =
        CreateFileMappingA(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, sizeof(BenchCounters), BenchCountersName);
    BenchCounters* counters =
        mapping ? static_cast<BenchCounters*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(BenchCounters))) : 0;
    if (counters == 0) {
        std::printf("error no counters\n");
        return 1;
    }
    ZeroMemory(const_cast<BenchCounters*>(counters), sizeof *counters);

    char commandLine[1024];
    int32_t length = std::snprintf(commandLine, sizeof commandLine, "\"%s\"", program);
    for (int32_t argument = 5; argument < argumentCount; argument++)
        length += std::snprintf(commandLine + length, sizeof commandLine - length, " %s", arguments[argument]);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    QueryPerformanceCounter(&Created);
    if (!CreateProcessA(program, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
        std::printf("error cannot start %s (%lu)\n", program, GetLastError());
        return 1;
    }
    ProgramId = process.dwProcessId;
    LONGLONG giveUp = Created.QuadPart + 60 * Frequency.QuadPart;
    while (!counters->Painted && Now() < giveUp)
        Sleep(1);
    if (!counters->Painted) {
        std::printf("error never painted\n");
        TerminateProcess(process.hProcess, 1);
        return 1;
    }
    std::printf("painted %.3f\n", MillisSinceCreation(counters->FirstPaintTime));
    std::fflush(stdout);

    Sleep(static_cast<DWORD>(settle));
    Report("begin", counters);
    Sleep(static_cast<DWORD>(window));
    Report("end", counters);
    if (ticks > 0) {
        Report("ticks-begin", counters);
        WatchTicks(ticks, counters);
        Report("ticks-end", counters);
    }

    // The driver's line, or the end of its input: either way the program is closed now.
    char line[64];
    (void)std::fgets(line, sizeof line, stdin);
    HWND shown = ProgramWindow();
    if (shown != 0)
        PostMessageA(shown, WM_CLOSE, 0, 0);
    DWORD code = 259;
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    GetExitCodeProcess(process.hProcess, &code);
    std::printf("exit %lu\n", code);
    std::fflush(stdout);
    StopReaders();
    return 0;
}
