// The observer's readings: the bars of the clock's window, 42 reads sent together from a
// thread per bar (ReadClock), their timing (ShownWhole), the time the bars spell, the bars'
// rules, and the counters and bar numbers that the other parts share.
#include "tests/observer/ClockObserver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/ExpectedGlyphs.h"

int32_t BarIdOfNumber(int32_t number)
{
    return ExpectedBarId((number - 1) / ExpectedSegments + 1, (number - 1) % ExpectedSegments + 1);
}

BarReading* BarOfNumber(ClockReading* reading, int32_t number)
{
    return &reading->Bars[(number - 1) / ExpectedSegments + 1][(number - 1) % ExpectedSegments + 1];
}

const BarReading* BarOfNumber(const ClockReading* reading, int32_t number)
{
    return &reading->Bars[(number - 1) / ExpectedSegments + 1][(number - 1) % ExpectedSegments + 1];
}

static LONGLONG CounterFrequency()
{
    static LARGE_INTEGER Frequency = {};
    if (Frequency.QuadPart == 0)
        QueryPerformanceFrequency(&Frequency);
    return Frequency.QuadPart;
}

LONGLONG CounterNow()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double CounterMilliseconds(LONGLONG from, LONGLONG to)
{
    return static_cast<double>(to - from) * 1000.0 / static_cast<double>(CounterFrequency());
}

int32_t MillisecondOfDay(const SYSTEMTIME& time)
{
    return ((time.wHour * 60 + time.wMinute) * 60 + time.wSecond) * 1000 + time.wMilliseconds;
}
// ---- reading the bars

// One reader thread per bar: the clock answers another process's reads only when it looks
// at its queue, once a pass, so 42 requests one after another would span many passes and
// mix the bars of different moments. Sent together, they are answered within one look.
struct BarReader {
    HWND Bar;
    HANDLE Start;
    BarReading Reading;
};

static BarReader Readers[ObservedBars + 1];
static int32_t ReadersStarted = 0;
// QUORVALE_TEAR_MS=N: in every other reading at random, each reader waits a random 0..N ms
// before it asks, so that the answers of that reading spread over several pump steps, as on a
// slow machine (scripts/slow-machine.sh).
static int32_t TearMilliseconds = 0;
static volatile LONG TearDraws = 0;

// A multiplicative hash of a shared count: every reader and every reading draws anew.
static uint32_t TearDraw()
{
    return static_cast<uint32_t>(InterlockedIncrement(&TearDraws)) * 2654435761u >> 16;
}
static HWND ReadersWindow = 0;
static volatile LONG Unanswered = 0;
static HANDLE AllAnswered = 0;

static int32_t ReadBar(HWND bar, BarReading* reading)
{
    std::memset(reading, 0, sizeof *reading);
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    DWORD_PTR answer = 0;
    reading->SentAt = CounterNow();
    // The platform carries the structure across to the clock's process and back.
    int32_t read = bar != 0 &&
                   SendMessageTimeoutA(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&info), SMTO_NORMAL,
                                       AnswerMilliseconds, &answer) != 0 &&
                   answer != 0;
    reading->AnsweredAt = CounterNow();
    if (!read)
        return 0;
    reading->Read = 1;
    reading->Minimum = info.nMin;
    reading->Maximum = info.nMax;
    reading->Page = static_cast<int32_t>(info.nPage);
    reading->Position = info.nPos;
    reading->TrackPosition = info.nTrackPos;
    return 1;
}

static HANDLE ReaderThreads[ObservedBars + 1];
static volatile LONG ReadersStopping = 0;
// A reading of all 42 bars wakes every reader with one event, so that the reads leave as close
// together as the platform lets them: two events that take turns, one a reading (AllStart,
// AllGeneration): each reader, once it has read for one, waits on the other, which was reset
// before the one it read for was set.
static HANDLE AllStart[2] = {0, 0};
static volatile LONG AllGeneration = 0;
// With QUORVALE_TEAR_MS, whether this reading's readers wait before they ask: every other one
// at random, so that a watch holds both torn readings and whole ones.
static volatile LONG TearThisReading = 0;

static DWORD WINAPI ReadBarWhenAsked(void* parameter)
{
    BarReader* reader = static_cast<BarReader*>(parameter);
    LONG generation = 1;
    for (;;) {
        HANDLE starts[2] = {reader->Start, AllStart[generation % 2]};
        if (WaitForMultipleObjects(2, starts, FALSE, INFINITE) == WAIT_OBJECT_0 + 1)
            generation++;
        if (ReadersStopping)
            return 0;
        if (TearMilliseconds > 0 && TearThisReading)
            Sleep(TearDraw() % static_cast<uint32_t>(TearMilliseconds + 1));
        ReadBar(reader->Bar, &reader->Reading);
        if (InterlockedDecrement(&Unanswered) == 0)
            SetEvent(AllAnswered);
    }
}

static int32_t StartReaders()
{
    if (ReadersStarted)
        return 1;
    CounterFrequency();
    char tear[16] = "";
    if (GetEnvironmentVariableA("QUORVALE_TEAR_MS", tear, sizeof tear) > 0)
        TearMilliseconds = std::atoi(tear);
    AllAnswered = CreateEventA(NULL, FALSE, FALSE, NULL);
    AllStart[0] = CreateEventA(NULL, TRUE, FALSE, NULL);
    AllStart[1] = CreateEventA(NULL, TRUE, FALSE, NULL);
    if (AllAnswered == 0 || AllStart[0] == 0 || AllStart[1] == 0)
        return 0;
    AllGeneration = 0;
    for (int32_t number = 1; number <= ObservedBars; number++) {
        BarReader* reader = &Readers[number];
        reader->Start = CreateEventA(NULL, FALSE, FALSE, NULL);
        if (reader->Start == 0)
            return 0;
        ReaderThreads[number] = CreateThread(NULL, 0, ReadBarWhenAsked, reader, 0, NULL);
        if (ReaderThreads[number] == 0)
            return 0;
    }
    ReadersStarted = 1;
    return 1;
}

void StopReaders()
{
    if (!ReadersStarted)
        return;
    ReadersStopping = 1;
    for (int32_t number = 1; number <= ObservedBars; number++)
        SetEvent(Readers[number].Start);
    // A reader still waiting for its bar's answer ends once that answer or its timeout comes.
    if (WaitForMultipleObjects(ObservedBars, &ReaderThreads[1], TRUE, HungMilliseconds) != WAIT_OBJECT_0)
        return;
    for (int32_t number = 1; number <= ObservedBars; number++) {
        CloseHandle(ReaderThreads[number]);
        CloseHandle(Readers[number].Start);
    }
    CloseHandle(AllAnswered);
    CloseHandle(AllStart[0]);
    CloseHandle(AllStart[1]);
    ReadersWindow = 0;
    ReadersStopping = 0;
    ReadersStarted = 0;
}

// The bars are looked up once per window: the observer watches one window at a time, and a
// lookup in another process's window costs the platform a request of its own.
static void AimReaders(HWND clock)
{
    if (clock == ReadersWindow)
        return;
    for (int32_t number = 1; number <= ObservedBars; number++)
        Readers[number].Bar = GetDlgItem(clock, BarIdOfNumber(number));
    ReadersWindow = clock;
}

void AskBars(HWND clock, int32_t first, int32_t last)
{
    if (!StartReaders())
        return;
    AimReaders(clock);
    ResetEvent(AllAnswered);
    Unanswered = last - first + 1;
    if (first == 1 && last == ObservedBars) {
        LONG generation = ++AllGeneration;
        ResetEvent(AllStart[(generation + 1) % 2]);
        SetEvent(AllStart[generation % 2]);
        return;
    }
    for (int32_t number = first; number <= last; number++)
        SetEvent(Readers[number].Start);
}

int32_t BarsAnswered()
{
    return Unanswered == 0;
}

BarReading LastBarReading(int32_t number)
{
    return Readers[number].Reading;
}

int32_t ReadClock(HWND clock, ClockReading* reading)
{
    std::memset(reading, 0, sizeof *reading);
    if (!StartReaders())
        return 0;
    if (TearMilliseconds > 0)
        TearThisReading = TearDraw() % 2;
    GetLocalTime(&reading->LocalBefore);
    AskBars(clock, 1, ObservedBars);
    // Each reader gives up after its own timeout, so all of them end.
    WaitForSingleObject(AllAnswered, INFINITE);
    reading->After = CounterNow();
    GetLocalTime(&reading->LocalAfter);
    reading->Complete = 1;
    LONGLONG firstSent = Readers[1].Reading.SentAt;
    LONGLONG lastSent = firstSent;
    LONGLONG firstAnswer = Readers[1].Reading.AnsweredAt;
    LONGLONG lastAnswer = firstAnswer;
    for (int32_t number = 1; number <= ObservedBars; number++) {
        const BarReading& bar = Readers[number].Reading;
        *BarOfNumber(reading, number) = bar;
        reading->Complete = reading->Complete && bar.Read;
        firstSent = bar.SentAt < firstSent ? bar.SentAt : firstSent;
        lastSent = bar.SentAt > lastSent ? bar.SentAt : lastSent;
        firstAnswer = bar.AnsweredAt < firstAnswer ? bar.AnsweredAt : firstAnswer;
        lastAnswer = bar.AnsweredAt > lastAnswer ? bar.AnsweredAt : lastAnswer;
    }
    reading->SpanMicroseconds = static_cast<int32_t>(CounterMilliseconds(firstSent, lastAnswer) * 1000.0);
    reading->WaitMicroseconds = static_cast<int32_t>(CounterMilliseconds(lastSent, firstAnswer) * 1000.0);
    reading->ShownWhole = reading->Complete && reading->SpanMicroseconds < ExpectedPumpSleep * 1000;
    reading->FirstAnswerAt = firstAnswer;
    DecodeReading(reading);
    return reading->Complete;
}

void DecodeReading(ClockReading* reading)
{
    for (int32_t digit = 1; digit <= ExpectedDigits; digit++) {
        char shown = '?';
        for (int32_t value = 0; value <= 9; value++) {
            int32_t matches = 1;
            for (int32_t segment = 1; segment <= ExpectedSegments; segment++) {
                int32_t page = reading->Bars[digit][segment].Page;
                int32_t lit = page == ExpectedLitPage ? 1 : page == ExpectedDarkPage ? 0 : -1;
                matches = matches && lit == ExpectedSegment(value, segment);
            }
            if (matches)
                shown = static_cast<char>('0' + value);
        }
        reading->TimeText[digit - 1] = shown;
    }
    reading->TimeText[ExpectedDigits] = 0;
}

void TimeTextOf(const SYSTEMTIME& time, char text[ExpectedDigits + 1])
{
    std::snprintf(text, ExpectedDigits + 1, "%02u%02u%02u", time.wHour % 100u, time.wMinute % 100u,
                  time.wSecond % 100u);
}

void MarkLitSeconds(const SYSTEMTIME& from, const SYSTEMTIME& to, int32_t marginSeconds,
                    int32_t lit[ExpectedDigits + 1][ExpectedSegments + 1])
{
    const ULONGLONG second = 10000000ull;   // in the FILETIME's units of 100 ns
    FILETIME first, last;
    SystemTimeToFileTime(&from, &first);
    SystemTimeToFileTime(&to, &last);
    ULARGE_INTEGER moment = {{first.dwLowDateTime, first.dwHighDateTime}};
    ULARGE_INTEGER end = {{last.dwLowDateTime, last.dwHighDateTime}};
    moment.QuadPart -= second * static_cast<ULONGLONG>(marginSeconds);
    end.QuadPart += second * static_cast<ULONGLONG>(marginSeconds);
    for (; moment.QuadPart <= end.QuadPart; moment.QuadPart += second) {
        FILETIME instant = {moment.LowPart, moment.HighPart};
        SYSTEMTIME time;
        FileTimeToSystemTime(&instant, &time);
        char text[ExpectedDigits + 1];
        TimeTextOf(time, text);
        for (int32_t digit = 1; digit <= ExpectedDigits; digit++)
            for (int32_t segment = 1; segment <= ExpectedSegments; segment++)
                lit[digit][segment] |= ExpectedSegment(text[digit - 1] - '0', segment);
    }
}

int32_t FindBarProblem(const ClockReading& reading, char* problem, size_t size)
{
    for (int32_t digit = 1; digit <= ExpectedDigits; digit++) {
        for (int32_t segment = 1; segment <= ExpectedSegments; segment++) {
            const BarReading& bar = reading.Bars[digit][segment];
            const char* broken = 0;
            if (!bar.Read)
                broken = "does not answer";
            else if (bar.Minimum != ExpectedMinimum || bar.Maximum != ExpectedMaximum)
                broken = "range is not that of a segment";
            else if (bar.Page != ExpectedLitPage && bar.Page != ExpectedDarkPage)
                broken = "page is neither the lit nor the dark one";
            else if (bar.Position < 0 || bar.Position > ExpectedTopLevel)
                broken = "position is outside the sweep";
            if (broken != 0) {
                std::snprintf(problem, size,
                              "bar %d %s (range %d..%d, page %d, position %d; expected range %d..%d, page %d lit or %d "
                              "dark, position 0..%d)",
                              ExpectedBarId(digit, segment), broken, bar.Minimum, bar.Maximum, bar.Page, bar.Position,
                              ExpectedMinimum, ExpectedMaximum, ExpectedLitPage, ExpectedDarkPage, ExpectedTopLevel);
                return 1;
            }
        }
    }
    return 0;
}

void PrintReading(const char* label, const ClockReading& reading)
{
    std::printf("%s: shows %s at %02u:%02u:%02u.%03u, bars (page:position)", label, reading.TimeText,
                reading.LocalBefore.wHour, reading.LocalBefore.wMinute, reading.LocalBefore.wSecond,
                reading.LocalBefore.wMilliseconds);
    for (int32_t digit = 1; digit <= ExpectedDigits; digit++) {
        std::printf(" |");
        for (int32_t segment = 1; segment <= ExpectedSegments; segment++)
            std::printf(" %d:%d", reading.Bars[digit][segment].Page, reading.Bars[digit][segment].Position);
    }
    std::printf("\n");
}

int32_t BarsChanged(const ClockReading& earlier, const ClockReading& later)
{
    for (int32_t number = 1; number <= ObservedBars; number++) {
        const BarReading& was = *BarOfNumber(&earlier, number);
        const BarReading& now = *BarOfNumber(&later, number);
        if (was.Page != now.Page || was.Position != now.Position)
            return 1;
    }
    return 0;
}
