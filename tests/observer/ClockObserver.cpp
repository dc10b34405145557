// The one observer of the running clock: finding it, reading its bars, and waiting on them.
#include "tests/observer/ClockObserver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/ExpectedGlyphs.h"
#include "tests/support/ExpectedSweep.h"
#include "tests/support/ExpectedWindow.h"

int32_t ObservedBarId(int32_t digit, int32_t segment)
{
    return ExpectedBarId(digit, segment);
}

int32_t BarIdOfNumber(int32_t number)
{
    return ObservedBarId((number - 1) / ObservedSegments + 1, (number - 1) % ObservedSegments + 1);
}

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

double CounterMilliseconds(LONGLONG from, LONGLONG to)
{
    return static_cast<double>(to - from) * 1000.0 / static_cast<double>(CounterFrequency());
}

int32_t MillisecondOfDay(const SYSTEMTIME& time)
{
    return ((time.wHour * 60 + time.wMinute) * 60 + time.wSecond) * 1000 + time.wMilliseconds;
}

// ---- starting the clock and finding its window

void WindowsPath(const char* path, char* out, size_t size)
{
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
    std::snprintf(commandLine, sizeof commandLine, "\"%s\"%s%s", path, arguments != 0 ? " " : "",
                  arguments != 0 ? arguments : "");
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    std::memset(started, 0, sizeof *started);
    return CreateProcessA(path, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, started) != 0;
}

void ClockFilter(WindowFilter* filter, DWORD processId)
{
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
    search->Found = window;
    return FALSE;
}

HWND FindClockWindow(const WindowFilter& filter)
{
    WindowSearch search = {&filter, 0};
    EnumWindows(LookAtWindow, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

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
// QUORVALE_TEAR_MS=N: each reader waits a random 0..N ms before it asks, so that the answers
// of one reading spread over several pump steps, as on a slow machine (scripts/slow-machine.sh).
static int32_t TearMilliseconds = 0;
static volatile LONG TearDraws = 0;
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

static DWORD WINAPI ReadBarWhenAsked(void* parameter)
{
    BarReader* reader = static_cast<BarReader*>(parameter);
    for (;;) {
        WaitForSingleObject(reader->Start, INFINITE);
        if (ReadersStopping)
            return 0;
        if (TearMilliseconds > 0) {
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
    if (AllAnswered == 0)
        return 0;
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
    GetLocalTime(&reading->LocalBefore);
    reading->Before = CounterNow();
    AskBars(clock, 1, ObservedBars);
    // Each reader gives up after its own timeout, so all of them end.
    WaitForSingleObject(AllAnswered, INFINITE);
    reading->After = CounterNow();
    GetLocalTime(&reading->LocalAfter);
    reading->Complete = 1;
    for (int32_t number = 1; number <= ObservedBars; number++) {
        *BarOfNumber(reading, number) = Readers[number].Reading;
        reading->Complete = reading->Complete && Readers[number].Reading.Read;
    }
    DecodeReading(reading);
    return reading->Complete;
}

void DecodeReading(ClockReading* reading)
{
    for (int32_t digit = 1; digit <= ObservedDigits; digit++) {
        char shown = '?';
        for (int32_t value = 0; value <= 9; value++) {
            int32_t matches = 1;
            for (int32_t segment = 1; segment <= ObservedSegments; segment++) {
                int32_t page = reading->Bars[digit][segment].Page;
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

void TimeTextOf(const SYSTEMTIME& time, char text[ObservedDigits + 1])
{
    std::snprintf(text, ObservedDigits + 1, "%02u%02u%02u", time.wHour % 100u, time.wMinute % 100u,
                  time.wSecond % 100u);
}

int32_t FindBarProblem(const ClockReading& reading, char* problem, size_t size)
{
    for (int32_t digit = 1; digit <= ObservedDigits; digit++) {
        for (int32_t segment = 1; segment <= ObservedSegments; segment++) {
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
        if (was.Page != now.Page || was.Position != now.Position)
            return 1;
    }
    return 0;
}

// ---- watching

void StartProgress(WatchProgress* progress)
{
    std::memset(progress, 0, sizeof *progress);
}

static int32_t BitCount(int32_t bits)
{
    int32_t count = 0;
    for (; bits != 0; bits &= bits - 1)
        count++;
    return count;
}

// The places of the sweep at which a thumb shows a position.
static int32_t PhasesAt(int32_t position)
{
    int32_t phases = 0;
    for (int32_t phase = 0; phase < ExpectedSweepCycle; phase++)
        if (ExpectedSweep[phase] == position)
            phases |= 1 << phase;
    return phases;
}

static int32_t Advanced(int32_t phases, int32_t passes)
{
    int32_t advanced = 0;
    for (int32_t phase = 0; phase < ExpectedSweepCycle; phase++)
        if (phases & (1 << phase))
            advanced |= 1 << ((phase + passes) % ExpectedSweepCycle);
    return advanced;
}

static int32_t IsLit(const BarReading& bar)
{
    return bar.Read && bar.Page == ExpectedLitPage;
}

// The fewest passes (0..9: the sweep repeats after ten) that take every thumb lit in the
// whole reading and in the new one from its places to the one the new reading shows; -1 when
// no count does.
static int32_t SweepPasses(const WatchProgress& progress, const ClockReading& reading)
{
    for (int32_t passes = 0; passes < ExpectedSweepCycle; passes++) {
        int32_t fits = 1;
        for (int32_t number = 1; number <= ObservedBars && fits; number++) {
            const BarReading& bar = *BarOfNumber(&reading, number);
            if (IsLit(bar) && IsLit(*BarOfNumber(&progress.Whole, number)))
                fits = (Advanced(progress.Phases[number], passes) & PhasesAt(bar.Position)) != 0;
        }
        if (fits)
            return passes;
    }
    return -1;
}

// The places of every lit thumb are taken from this reading, narrowed by the passes from the
// whole reading when they are known.
static void TakeAsWhole(WatchProgress* progress, const ClockReading& reading, int32_t passes)
{
    for (int32_t number = 1; number <= ObservedBars; number++) {
        const BarReading& bar = *BarOfNumber(&reading, number);
        int32_t places = IsLit(bar) ? PhasesAt(bar.Position) : 0;
        if (passes >= 0 && IsLit(*BarOfNumber(&progress->Whole, number)))
            places &= Advanced(progress->Phases[number], passes);
        progress->Phases[number] = places;
    }
    progress->Whole = reading;
    progress->WholeIndex = progress->Readings;
    progress->TornInRow = 0;
}

static void FollowSweep(WatchProgress* progress, const ClockReading& reading)
{
    int32_t passes = progress->Readings > 0 ? SweepPasses(*progress, reading) : -1;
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
    int32_t last = progress.Readings - 1;
    int32_t current = last - 1;
    int32_t steps = 0;
    while (current >= 0 && last - current < WatchHistory) {
        if (steps == 2) {
            *earliest = progress.BeganAt[current % WatchHistory];
            return 1;
        }
        if (current >= 2 && progress.Changed[current % WatchHistory]) {
            current -= 2;
            steps++;
        } else {
            current -= 1;
        }
    }
    return 0;
}

static int32_t SecondOfDay(const char* text)
{
    return ((text[0] - '0') * 10 + text[1] - '0') * 3600 + ((text[2] - '0') * 10 + text[3] - '0') * 60 +
           (text[4] - '0') * 10 + text[5] - '0';
}

enum { DayMilliseconds = 86400 * 1000 };

int32_t ShownFrom(const WatchProgress& progress)
{
    SYSTEMTIME earliest;
    if (EarliestShownTime(progress, &earliest))
        return MillisecondOfDay(earliest);
    return (MillisecondOfDay(progress.Last.LocalBefore) - ShownLagMilliseconds + DayMilliseconds) % DayMilliseconds;
}

int32_t ShownSeconds(const WatchProgress& progress)
{
    int32_t from = ShownFrom(progress) / 1000;
    return (MillisecondOfDay(progress.Last.LocalAfter) / 1000 - from + 86400) % 86400 + 1;
}

int32_t ShowsLocalTime(const WatchProgress& progress)
{
    const ClockReading& last = progress.Last;
    if (progress.Readings == 0 || !last.Complete || std::strchr(last.TimeText, '?') != 0)
        return 0;
    int32_t from = ShownFrom(progress) / 1000;
    int32_t shown = (SecondOfDay(last.TimeText) - from + 86400) % 86400;
    return shown < ShownSeconds(progress);
}

int32_t ShowsCurrentSecond(const WatchProgress& progress)
{
    return ShowsLocalTime(progress) &&
           SecondOfDay(progress.Last.TimeText) == MillisecondOfDay(progress.Last.LocalAfter) / 1000;
}

int32_t FewestPositions(const WatchProgress& progress)
{
    int32_t fewest = 0;
    for (int32_t number = 1; number <= ObservedBars; number++) {
        if (!progress.LitThroughout[number])
            continue;
        int32_t count = BitCount(progress.PositionsSeen[number]);
        fewest = fewest == 0 || count < fewest ? count : fewest;
    }
    return fewest;
}

int32_t GoalReached(const WatchProgress& progress, const WatchGoal& goal)
{
    return progress.Readings > 0 && progress.Passes >= goal.Passes && progress.SinglePasses >= goal.SinglePasses &&
           progress.NewSeconds >= goal.NewSeconds &&
           (goal.Positions == 0 || FewestPositions(progress) >= goal.Positions) &&
           (!goal.ShowsTime || progress.ShowsTime);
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
        if (!IsWindow(clock) || CounterMilliseconds(start, CounterNow()) > milliseconds)
            return 0;
        Sleep(1);
    }
}

int32_t WaitForPasses(HWND clock, int32_t passes, int32_t milliseconds, ClockReading* reading)
{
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
    while ((window = FindWindowExA(HWND_MESSAGE, window, "OleMainThreadWndClass", NULL)) != 0)
        if (GetWindowThreadProcessId(window, NULL) == thread)
            return window;
    return 0;
}

int32_t IsStyleVisible(HWND window)
{
    return (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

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
    int32_t visible = IsStyleVisible(fence);
    return FlipAndWait(fence, !visible, start, milliseconds) && FlipAndWait(fence, visible, start, milliseconds);
}

// ---- the end

int32_t WaitForExit(HANDLE process, int32_t milliseconds, DWORD* exitCode)
{
    *exitCode = STILL_ACTIVE;
    if (WaitForSingleObject(process, static_cast<DWORD>(milliseconds)) != WAIT_OBJECT_0)
        return 0;
    GetExitCodeProcess(process, exitCode);
    return 1;
}

int32_t CloseClock(HWND clock, HANDLE process, int32_t milliseconds, DWORD* exitCode)
{
    PostMessageA(clock, WM_SYSCOMMAND, SC_CLOSE, 0);
    return WaitForExit(process, milliseconds, exitCode);
}

void StopProcess(PROCESS_INFORMATION* started)
{
    if (started->hProcess == 0)
        return;
    if (WaitForSingleObject(started->hProcess, 0) != WAIT_OBJECT_0) {
        TerminateProcess(started->hProcess, 99);
        WaitForSingleObject(started->hProcess, HungMilliseconds);
    }
    CloseHandle(started->hProcess);
    CloseHandle(started->hThread);
    started->hProcess = 0;
    started->hThread = 0;
}
