// The one observer of the running clock: finding it, reading its bars, and waiting on them.
#include "tests/observer/ClockObserver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/ExpectedGlyphs.h"
#include "tests/support/ExpectedSweep.h"
#include "tests/support/ExpectedWindow.h"

// Launches a clock process, finds its window, samples its scroll bars from another process and
// judges from successive samples which time they show. ReadClock wakes one thread per bar through
// AskBars, waits for the last answer, copies the results into a ClockReading and decodes it.
// WaitForGoal feeds such readings to AddReading, which keeps the history that the sweep, time and
// goal rules work on. The reader threads, their events and the count of open answers are shared
// statics, so one batch must be answered before the next is asked. StartReaders runs on demand,
// and StopReaders returns everything to the unstarted state.
int32_t ObservedBarId(int32_t digit, int32_t segment)
{
    return ExpectedBarId(digit, segment);
}

// Division and remainder split a number counted from 1 into digit and segment, both from 1. With
// seven segments, number 9 gives 8 / 7 + 1 = 2 and 8 % 7 + 1 = 2: digit 2, segment 2.
int32_t BarIdOfNumber(int32_t number)
{
    return ObservedBarId((number - 1) / ObservedSegments + 1, (number - 1) % ObservedSegments + 1);
}

// Uses the same split as BarIdOfNumber, so a bar number names the same bar in the window and in a
// reading. Row 0 and column 0 of Bars stay unused.
BarReading* BarOfNumber(ClockReading* reading, int32_t number)
{
    return &reading->Bars[(number - 1) / ObservedSegments + 1][(number - 1) % ObservedSegments + 1];
}

const BarReading* BarOfNumber(const ClockReading* reading, int32_t number)
{
    return &reading->Bars[(number - 1) / ObservedSegments + 1][(number - 1) % ObservedSegments + 1];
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

// The difference is taken in whole ticks before the conversion, so no precision is lost on large
// counter values.
double CounterMilliseconds(LONGLONG from, LONGLONG to)
{
    return static_cast<double>(to - from) * 1000.0 / static_cast<double>(CounterFrequency());
}

// 01:02:03.004 gives ((1 * 60 + 2) * 60 + 3) * 1000 + 4 = 3723004. The date is ignored, so callers
// that subtract two of these must wrap at midnight themselves.
int32_t MillisecondOfDay(const SYSTEMTIME& time)
{
    return ((time.wHour * 60 + time.wMinute) * 60 + time.wSecond) * 1000 + time.wMilliseconds;
}

// ---- starting the clock and finding its window

void WindowsPath(const char* path, char* out, size_t size)
{
    // Only a path that starts with a slash gets the drive: /opt/a.exe becomes Z:\opt\a.exe, while
    // C:/a.exe becomes C:\a.exe.
    std::snprintf(out, size, "%s%s", path[0] == '/' ? "Z:" : "", path);
    for (char* letter = out; *letter != 0; letter++)
        if (*letter == '/')
            *letter = '\\';
}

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
    // Cleared before the start is tried, so that after a failed one StopProcess finds no process
    // handle and does nothing.
    std::memset(started, 0, sizeof *started);
    return CreateProcessA(path, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, started) != 0;
}

void ClockFilter(WindowFilter* filter, DWORD processId)
{
    std::memset(filter, 0, sizeof *filter);
    filter->ProcessId = processId;
    filter->Caption = ExpectedCaption;
}

// All conditions of the filter must hold. The excluded windows are tested first, so a window
// listed there is refused even when its process and caption match.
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
    // Starts empty, so a window without a readable caption compares as "". A caption longer than
    // 63 characters is cut, which still leaves it different from a shorter one asked for.
    char caption[64] = "";
    GetWindowTextA(window, caption, sizeof caption);
    return std::strcmp(caption, filter.Caption) == 0;
}

struct WindowSearch {
    const WindowFilter* Filter;
    HWND Found;
};

// Returning FALSE ends the enumeration, so Found keeps the first match in the order in which
// EnumWindows hands the windows out. TRUE moves on to the next window.
static BOOL CALLBACK LookAtWindow(HWND window, LPARAM parameter)
{
    WindowSearch* search = reinterpret_cast<WindowSearch*>(parameter);
    if (!IsClockWindow(window, *search->Filter))
        return TRUE;
    search->Found = window;
    return FALSE;
}

HWND FindClockWindow(const WindowFilter& filter)
{
    // Found starts at 0 and is set only by a match, so it alone tells the outcome; the result of
    // EnumWindows is not needed.
    WindowSearch search = {&filter, 0};
    EnumWindows(LookAtWindow, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

HWND WaitForWindow(const WindowFilter& filter, int32_t milliseconds)
{
    LONGLONG start = CounterNow();
    for (;;) {
        HWND found = FindClockWindow(filter);
        // The deadline is tested after a search, so even a wait of 0 ms looks once.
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

// ---- reading the bars

// One reader thread per bar: the clock answers another process's reads only when it looks
// at its queue, once a pass, so 42 requests one after another would span many passes and
// mix the bars of different moments. Sent together, they are answered within one look.
struct BarReader {
    HWND Bar;
    HANDLE Start;
    BarReading Reading;
};

// Indexed by bar number from 1; slot 0 stays unused, here and in ReaderThreads.
static BarReader Readers[ObservedBars + 1];
static int32_t ReadersStarted = 0;
// QUORVALE_TEAR_MS=N: in every other reading at random, each reader waits a random 0..N ms
// before it asks, so that the answers of that reading spread over several pump steps, as on a
// slow machine (scripts/slow-machine.sh).
static int32_t TearMilliseconds = 0;
static volatile LONG TearDraws = 0;
// The window whose bars the readers hold now; 0 makes AimReaders look them up again.
static HWND ReadersWindow = 0;
// Reads of the current batch still open. The reader that brings it to 0 signals AllAnswered, so
// one event is enough for the whole batch.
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
        if (TearMilliseconds > 0 && TearThisReading) {
            // A multiplicative hash of a shared count: every reader and every reading draws anew.
            uint32_t draw = static_cast<uint32_t>(InterlockedIncrement(&TearDraws)) * 2654435761u;
            Sleep((draw >> 16) % static_cast<uint32_t>(TearMilliseconds + 1));
        }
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
    // A bar that does not exist gives 0, which ReadBar reports as not read, so one missing bar
    // does not stop the others from being read.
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

// Also 1 before anything has been asked, because the count starts at 0.
int32_t BarsAnswered()
{
    return Unanswered == 0;
}

// A reader fills its slot in place, so the copy is whole only after BarsAnswered has given 1 for
// the batch that included this bar.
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
        TearThisReading = (static_cast<uint32_t>(InterlockedIncrement(&TearDraws)) * 2654435761u >> 16) % 2;
    GetLocalTime(&reading->LocalBefore);
    reading->Before = CounterNow();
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

// Compares each digit's seven pages with the glyphs of 0 to 9 and keeps the value for which all
// segments agree. The text stays '?' when none does, so one odd page spoils only its own digit.
void DecodeReading(ClockReading* reading)
{
    for (int32_t digit = 1; digit <= ObservedDigits; digit++) {
        char shown = '?';
        for (int32_t value = 0; value <= 9; value++) {
            int32_t matches = 1;
            for (int32_t segment = 1; segment <= ObservedSegments; segment++) {
                int32_t page = reading->Bars[digit][segment].Page;
                // Three outcomes, so that a page that is neither lit nor dark is not taken for a
                // dark segment.
                int32_t lit = page == ExpectedLitPage ? 1 : page == ExpectedDarkPage ? 0 : -1;
                matches = matches && lit == ExpectedSegment(value, segment);
            }
            if (matches)
                shown = static_cast<char>('0' + value);
        }
        reading->TimeText[digit - 1] = shown;
    }
    reading->TimeText[ObservedDigits] = 0;
}

// Gives the layout of ClockReading's TimeText, so the two can be compared as strings: 9:05:07
// becomes "090507". The remainders hold each field to two digits, so the text fits its seven
// characters.
void TimeTextOf(const SYSTEMTIME& time, char text[ObservedDigits + 1])
{
    std::snprintf(text, ObservedDigits + 1, "%02u%02u%02u", time.wHour % 100u, time.wMinute % 100u,
                  time.wSecond % 100u);
}

// Goes through the bars in number order and stops at the first broken one; problem is left
// untouched when it returns 0.
int32_t FindBarProblem(const ClockReading& reading, char* problem, size_t size)
{
    for (int32_t digit = 1; digit <= ObservedDigits; digit++) {
        for (int32_t segment = 1; segment <= ObservedSegments; segment++) {
            const BarReading& bar = reading.Bars[digit][segment];
            // The order of the tests matters: an unread bar holds zeros, so it must be reported as
            // silent before its range or page is judged.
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
                              ObservedBarId(digit, segment), broken, bar.Minimum, bar.Maximum, bar.Page, bar.Position,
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
    for (int32_t digit = 1; digit <= ObservedDigits; digit++) {
        std::printf(" |");
        for (int32_t segment = 1; segment <= ObservedSegments; segment++)
            std::printf(" %d:%d", reading.Bars[digit][segment].Page, reading.Bars[digit][segment].Position);
    }
    std::printf("\n");
}

int32_t BarsChanged(const ClockReading& earlier, const ClockReading& later)
{
    for (int32_t number = 1; number <= ObservedBars; number++) {
        const BarReading& was = *BarOfNumber(&earlier, number);
        const BarReading& now = *BarOfNumber(&later, number);
        // Only what the thumb shows is compared. AnsweredAt differs between readings even when the
        // clock has not moved.
        if (was.Page != now.Page || was.Position != now.Position)
            return 1;
    }
    return 0;
}

// ---- watching

void StartProgress(WatchProgress* progress)
{
    // Readings at 0 is what marks the next reading as the first one, so a progress must pass
    // through here before AddReading sees it.
    std::memset(progress, 0, sizeof *progress);
}

static int32_t BitCount(int32_t bits)
{
    int32_t count = 0;
    // Each round clears the lowest set bit, so 1011 in binary takes three rounds and gives 3.
    for (; bits != 0; bits &= bits - 1)
        count++;
    return count;
}

// The places of the sweep at which a thumb shows a position.
static int32_t PhasesAt(int32_t position)
{
    // A position that the sweep visits twice sets two bits, for instance places 2 and 8, since one
    // reading cannot tell on which visit the thumb is. A position outside the sweep gives 0.
    int32_t phases = 0;
    for (int32_t phase = 0; phase < ExpectedSweepCycle; phase++)
        if (ExpectedSweep[phase] == position)
            phases |= 1 << phase;
    return phases;
}

// Moves every possible place on by the passes, wrapping at the end of the cycle. With a cycle of
// ten and three passes, places 1 and 8 become 4 and 1.
static int32_t Advanced(int32_t phases, int32_t passes)
{
    int32_t advanced = 0;
    for (int32_t phase = 0; phase < ExpectedSweepCycle; phase++)
        if (phases & (1 << phase))
            advanced |= 1 << ((phase + passes) % ExpectedSweepCycle);
    return advanced;
}

// An unread bar does not count as lit, so its zeros never enter the sweep.
static int32_t IsLit(const BarReading& bar)
{
    return bar.Read && bar.Page == ExpectedLitPage;
}

// The fewest passes (0..9: the sweep repeats after ten) that take every thumb lit in the base
// reading and in the new one from its places to the one the new reading shows; -1 when no
// count does.
static int32_t SweepPasses(const ClockReading& base, const int32_t* phases, const ClockReading& reading)
{
    for (int32_t passes = 0; passes < ExpectedSweepCycle; passes++) {
        int32_t fits = 1;
        for (int32_t number = 1; number <= ObservedBars && fits; number++) {
            const BarReading& bar = *BarOfNumber(&reading, number);
            if (IsLit(bar) && IsLit(*BarOfNumber(&base, number)))
                fits = (Advanced(phases[number], passes) & PhasesAt(bar.Position)) != 0;
        }
        if (fits)
            return passes;
    }
    return -1;
}

// The places of every lit thumb are taken from this reading, narrowed by the passes from the
// base reading when they are known.
static void TakeAsBase(ClockReading* base, int32_t* phases, const ClockReading& reading, int32_t passes)
{
    for (int32_t number = 1; number <= ObservedBars; number++) {
        const BarReading& bar = *BarOfNumber(&reading, number);
        int32_t places = IsLit(bar) ? PhasesAt(bar.Position) : 0;
        if (passes >= 0 && IsLit(*BarOfNumber(base, number)))
            places &= Advanced(phases[number], passes);
        phases[number] = places;
    }
    *base = reading;
}

static void TakeAsWhole(WatchProgress* progress, const ClockReading& reading, int32_t passes)
{
    TakeAsBase(&progress->Whole, progress->Phases, reading, passes);
    progress->WholeIndex = progress->Readings;
    progress->TornInRow = 0;
}

// Needs six decoded digits; a '?' would give a meaningless number, so callers rule it out first.
// "010203" gives 3600 + 120 + 3 = 3723.
static int32_t SecondOfDay(const char* text)
{
    return ((text[0] - '0') * 10 + text[1] - '0') * 3600 + ((text[2] - '0') * 10 + text[3] - '0') * 60 +
           (text[4] - '0') * 10 + text[5] - '0';
}

// Both readings show a time, the same or one second apart: no segment lit in both can have
// been dark between them, which takes two changes of the time.
static int32_t LitThroughoutBetween(const ClockReading& earlier, const ClockReading& later)
{
    if (std::strchr(earlier.TimeText, '?') != 0 || std::strchr(later.TimeText, '?') != 0)
        return 0;
    return (SecondOfDay(later.TimeText) - SecondOfDay(earlier.TimeText) + 86400) % 86400 <= 1;
}

// The sweep over the readings shown whole by their timing alone: each must be one count of
// passes on from the last one, or the clock moved its thumbs otherwise than one step a pass
// all together (a sweep fault). A count of half the cycle or more, or a change of the time
// that may have darkened a segment between them, cannot be judged: the places are taken afresh.
static void FollowProvenSweep(WatchProgress* progress, const ClockReading& reading)
{
    if (!reading.ShownWhole)
        return;
    int32_t judged = progress->HasProven && LitThroughoutBetween(progress->Proven, reading);
    int32_t passes = judged ? SweepPasses(progress->Proven, progress->ProvenPhases, reading) : -1;
    if (judged && passes < 0 && progress->SweepFaults++ == 0) {
        progress->FaultIndex = progress->Readings;
        progress->FaultSince = progress->ProvenIndex;
        progress->FaultBase = progress->Proven;
    }
    TakeAsBase(&progress->Proven, progress->ProvenPhases, reading,
               passes >= 0 && passes < ExpectedSweepCycle / 2 ? passes : -1);
    progress->ProvenIndex = progress->Readings;
    progress->HasProven = 1;
    progress->ProvenReadings++;
}

static void FollowSweep(WatchProgress* progress, const ClockReading& reading)
{
    FollowProvenSweep(progress, reading);
    int32_t passes = progress->Readings > 0 ? SweepPasses(progress->Whole, progress->Phases, reading) : -1;
    progress->LastPasses = passes < ExpectedSweepCycle / 2 ? passes : -1;
    progress->LastSince = progress->WholeIndex;
    if (passes >= ExpectedSweepCycle / 2) {
        // Half a cycle or more: n passes on and n passes back show the same places, so the
        // count, and the way each thumb goes, are not known. Taken afresh, as from the first.
        TakeAsWhole(progress, reading, -1);
    } else if (passes >= 0 || progress->Readings == 0) {
        TakeAsWhole(progress, reading, passes);
    } else if (++progress->TornInRow == TornBeforeAnew) {
        TakeAsWhole(progress, reading, -1);
    }
}

int32_t ReadingPasses(const WatchProgress& progress)
{
    return progress.LastPasses;
}

int32_t ReadingSince(const WatchProgress& progress)
{
    return progress.LastSince;
}

// The shortest of the latest times of a pass, 0 when none was seen: a pump step lasts at least
// about as long (the first answers of the readings each a little late).
static int32_t ShortestStep(const WatchProgress& progress)
{
    int32_t shortest = 0;
    for (int32_t index = 0; index < WatchHistory; index++)
        if (progress.Steps[index] > 0 && (shortest == 0 || progress.Steps[index] < shortest))
            shortest = progress.Steps[index];
    return shortest;
}

// Moves the next reading's send by half of what this one waited beyond the aim, but never to
// within the aim of the shortest step, so that the watch sees every pass it can: a reading that
// just missed a look at the queue waits nearly a step, and the next one is then sent as late
// as that allows.
static void LearnPace(WatchProgress* progress, const ClockReading& reading)
{
    // The time of one pass: between the first answers of two readings in a row, divided by the
    // passes that the sweep counts between them.
    int32_t passes = progress->LastSince == progress->Readings - 1 ? progress->LastPasses : 0;
    if (passes > 0)
        progress->Steps[progress->Readings % WatchHistory] = static_cast<int32_t>(
            CounterMilliseconds(progress->Last.FirstAnswerAt, reading.FirstAnswerAt) * 1000.0 / passes);
    int32_t shortest = ShortestStep(*progress);
    int32_t pace = progress->PaceMicroseconds + (reading.WaitMicroseconds - AimMicroseconds) / 2;
    int32_t longest = shortest - AimMicroseconds;
    progress->PaceMicroseconds = pace < 0 ? 0 : shortest > 0 && pace > longest ? (longest > 0 ? longest : 0) : pace;
}

void PaceReading(const WatchProgress& progress)
{
    if (progress.Readings == 0)
        return;
    while (CounterMilliseconds(progress.Last.After, CounterNow()) * 1000.0 < progress.PaceMicroseconds)
        Sleep(1);
}

void AddReading(WatchProgress* progress, const ClockReading& reading)
{
    int32_t changed = progress->Readings > 0 && BarsChanged(progress->Last, reading);
    FollowSweep(progress, reading);
    for (int32_t number = 1; number <= ObservedBars; number++) {
        const BarReading& bar = *BarOfNumber(&reading, number);
        int32_t lit = IsLit(bar);
        progress->LitThroughout[number] = (progress->Readings == 0 || progress->LitThroughout[number]) && lit;
        if (lit && bar.Position >= 0 && bar.Position <= ExpectedTopLevel)
            progress->PositionsSeen[number] |= 1 << bar.Position;
    }
    if (progress->Readings > 0) {
        progress->Passes += changed;
        progress->SinglePasses += progress->LastPasses == 1;
    }
    if (std::strchr(reading.TimeText, '?') == 0) {
        if (progress->LastShown[0] != 0 && std::strcmp(progress->LastShown, reading.TimeText) != 0)
            progress->NewSeconds++;
        std::memcpy(progress->LastShown, reading.TimeText, sizeof progress->LastShown);
    }
    if (reading.Complete && progress->Last.Complete)
        LearnPace(progress, reading);
    progress->BeganAt[progress->Readings % WatchHistory] = reading.LocalBefore;
    progress->Changed[progress->Readings % WatchHistory] = changed;
    progress->Readings++;
    progress->Last = reading;
    progress->ShowsTime = ShowsCurrentSecond(*progress);
}

// Readings follow one another: each is sent after the one before has been answered, so no
// read of it is answered in an earlier pass than any read of that one. A change between two
// readings shows that some read of the later one came a pass after the same bar's read in the
// earlier one: so across a change, the latest pass of a reading lies beyond the latest pass
// of the reading before the one before. Walking back over two such steps finds a reading
// whose every read was answered two passes or more before the last reading's first.
int32_t EarliestShownTime(const WatchProgress& progress, SYSTEMTIME* earliest)
{
    // With no readings last is -1 and current -2, so the loop is not entered and the result is 0.
    int32_t last = progress.Readings - 1;
    int32_t current = last - 1;
    int32_t steps = 0;
    // The distance limit keeps the walk within slots that newer readings have not yet overwritten.
    while (current >= 0 && last - current < WatchHistory) {
        if (steps == 2) {
            *earliest = progress.BeganAt[current % WatchHistory];
            return 1;
        }
        // With last = 6 the walk starts at 5. If reading 5 changed it goes to 3, and if 3 changed
        // it goes to 1 with two steps made, so the start of reading 1 is the answer. Below index 2
        // there is no reading two back, so a change there is passed over.
        if (current >= 2 && progress.Changed[current % WatchHistory]) {
            current -= 2;
            steps++;
        } else {
            current -= 1;
        }
    }
    return 0;
}

enum { DayMilliseconds = 86400 * 1000 };

int32_t ShownFrom(const WatchProgress& progress)
{
    SYSTEMTIME earliest;
    if (EarliestShownTime(progress, &earliest))
        return MillisecondOfDay(earliest);
    // The day is added before the remainder so that the value cannot go negative: a reading begun
    // at 00:00:00.400 gives 400 - 1000 + 86400000 = 86399400, which is 23:59:59.400 of the day
    // before.
    return (MillisecondOfDay(progress.Last.LocalBefore) - ShownLagMilliseconds + DayMilliseconds) % DayMilliseconds;
}

int32_t ShownSeconds(const WatchProgress& progress)
{
    int32_t from = ShownFrom(progress) / 1000;
    // Both ends count, hence the 1 added. From second 86399 to an end in second 0 of the next day:
    // (0 - 86399 + 86400) % 86400 + 1 = 2.
    return (MillisecondOfDay(progress.Last.LocalAfter) / 1000 - from + 86400) % 86400 + 1;
}

int32_t ShowsLocalTime(const WatchProgress& progress)
{
    const ClockReading& last = progress.Last;
    if (progress.Readings == 0 || !last.Complete || std::strchr(last.TimeText, '?') != 0)
        return 0;
    int32_t from = ShownFrom(progress) / 1000;
    // The shown time as a distance from the first allowed second, wrapped at midnight. From 86399
    // with two seconds allowed, 235959 is 0 and 000000 is 1, both accepted; 000001 is 2 and
    // refused.
    int32_t shown = (SecondOfDay(last.TimeText) - from + 86400) % 86400;
    return shown < ShownSeconds(progress);
}

int32_t ShowsCurrentSecond(const WatchProgress& progress)
{
    // ShowsLocalTime comes first because it refuses a text with '?' before SecondOfDay reads it.
    return ShowsLocalTime(progress) &&
           SecondOfDay(progress.Last.TimeText) == MillisecondOfDay(progress.Last.LocalAfter) / 1000;
}

void PrintSweepFault(const WatchProgress& progress)
{
    std::printf("the thumbs did not sweep one step a pass together: no count of passes carries every thumb lit in "
                "both from reading %d to reading %d, both shown whole by their timing\n",
                progress.FaultSince, progress.FaultIndex);
    PrintReading("  the earlier", progress.FaultBase);
}

int32_t FewestPositions(const WatchProgress& progress)
{
    int32_t fewest = 0;
    for (int32_t number = 1; number <= ObservedBars; number++) {
        if (!progress.LitThroughout[number])
            continue;
        int32_t count = BitCount(progress.PositionsSeen[number]);
        // While fewest is 0 no thumb has been counted, so the first one is taken whatever its
        // count.
        fewest = fewest == 0 || count < fewest ? count : fewest;
    }
    return fewest;
}

int32_t GoalReached(const WatchProgress& progress, const WatchGoal& goal)
{
    return progress.Readings > 0 && progress.SweepFaults == 0 && progress.Passes >= goal.Passes &&
           progress.SinglePasses >= goal.SinglePasses && progress.NewSeconds >= goal.NewSeconds &&
           (goal.Positions == 0 || FewestPositions(progress) >= goal.Positions) &&
           (!goal.ShowsTime || progress.ShowsTime) && progress.ProvenReadings >= goal.WholeReadings;
}

int32_t WaitForGoal(HWND clock, const WatchGoal& goal, int32_t milliseconds, ClockReading* reading)
{
    WatchProgress progress;
    StartProgress(&progress);
    LONGLONG start = CounterNow();
    for (;;) {
        ReadClock(clock, reading);
        AddReading(&progress, *reading);
        if (GoalReached(progress, goal))
            return 1;
        if (progress.SweepFaults > 0) {
            PrintSweepFault(progress);
            return 0;
        }
        if (!IsWindow(clock) || CounterMilliseconds(start, CounterNow()) > milliseconds)
            return 0;
        PaceReading(progress);
    }
}

int32_t WaitForPasses(HWND clock, int32_t passes, int32_t milliseconds, ClockReading* reading)
{
    // The fields left at 0 ask for nothing. A pass is seen between two readings, so waiting for n
    // of them takes at least n + 1 readings.
    WatchGoal goal = {};
    goal.Passes = passes;
    return WaitForGoal(clock, goal, milliseconds, reading);
}

int32_t WaitForShownTime(HWND clock, int32_t milliseconds, ClockReading* reading)
{
    WatchGoal goal = {};
    goal.ShowsTime = 1;
    return WaitForGoal(clock, goal, milliseconds, reading);
}

// ---- what the clock has handled

HWND FindFenceWindow(DWORD thread)
{
    HWND window = 0;
    // Other threads and processes can own message-only windows of this class, so the search goes
    // on from the window just seen until one belongs to the wanted thread.
    while ((window = FindWindowExA(HWND_MESSAGE, window, "OleMainThreadWndClass", NULL)) != 0)
        if (GetWindowThreadProcessId(window, NULL) == thread)
            return window;
    return 0;
}

// Reads the style bit itself, because IsWindowVisible also depends on the parent windows. The
// result is exactly 0 or 1, which FlipAndWait compares with the state it asked for.
int32_t IsStyleVisible(HWND window)
{
    return (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

// The start is handed in, so both flips of WaitUntilPostedHandled share one time limit. A fence
// window that disappears ends the wait early.
static int32_t FlipAndWait(HWND fence, int32_t visible, LONGLONG start, int32_t milliseconds)
{
    if (!PostMessageA(fence, WM_SETREDRAW, visible, 0))
        return 0;
    while (IsStyleVisible(fence) != visible) {
        if (!IsWindow(fence) || CounterMilliseconds(start, CounterNow()) > milliseconds)
            return 0;
        Sleep(1);
    }
    return 1;
}

int32_t WaitUntilPostedHandled(HWND clock, int32_t milliseconds)
{
    HWND fence = FindFenceWindow(GetWindowThreadProcessId(clock, NULL));
    if (fence == 0)
        return 0;
    LONGLONG start = CounterNow();
    // The first flip goes to the opposite of the present state, since asking for the state already
    // there would seem done at once. The second restores it, and is posted only after the first
    // has shown.
    int32_t visible = IsStyleVisible(fence);
    return FlipAndWait(fence, !visible, start, milliseconds) && FlipAndWait(fence, visible, start, milliseconds);
}

// ---- the end

int32_t WaitForExit(HANDLE process, int32_t milliseconds, DWORD* exitCode)
{
    *exitCode = STILL_ACTIVE;
    // On a timeout the exit code stays STILL_ACTIVE, as set above.
    if (WaitForSingleObject(process, static_cast<DWORD>(milliseconds)) != WAIT_OBJECT_0)
        return 0;
    GetExitCodeProcess(process, exitCode);
    return 1;
}

int32_t CloseClock(HWND clock, HANDLE process, int32_t milliseconds, DWORD* exitCode)
{
    // Posted rather than sent, so this call does not block on the clock's handling and the time
    // limit applies to the whole closing.
    PostMessageA(clock, WM_SYSCOMMAND, SC_CLOSE, 0);
    return WaitForExit(process, milliseconds, exitCode);
}

// Zeroing the handles at the end makes a second call do nothing, and lets it follow a StartClock
// that failed.
void StopProcess(PROCESS_INFORMATION* started)
{
    if (started->hProcess == 0)
        return;
    // A wait of 0 ms only asks whether the process has ended; one that has is not terminated and
    // keeps its own exit code.
    if (WaitForSingleObject(started->hProcess, 0) != WAIT_OBJECT_0) {
        TerminateProcess(started->hProcess, 99);
        // TerminateProcess only begins the end, so the process is waited for before its handles
        // are released.
        WaitForSingleObject(started->hProcess, HungMilliseconds);
    }
    CloseHandle(started->hProcess);
    CloseHandle(started->hThread);
    started->hProcess = 0;
    started->hThread = 0;
}
