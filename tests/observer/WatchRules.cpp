// The observer's rules over a watch of readings: the passes and the sweep followed over
// whole readings, the sweep proven over the readings shown whole by their timing (sweep
// faults), the readings' pace, the time shown (EarliestShownTime, ShownFrom,
// ShowsLocalTime), the goals a caller waits for, and the fence for posted messages.
#include "tests/observer/ClockObserver.h"

#include <cstdio>
#include <cstring>

#include "tests/support/ExpectedSweep.h"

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
    int32_t judged = progress->ProvenReadings > 0 && LitThroughoutBetween(progress->Proven, reading);
    int32_t passes = judged ? SweepPasses(progress->Proven, progress->ProvenPhases, reading) : -1;
    if (judged && passes < 0 && progress->SweepFaults++ == 0) {
        progress->FaultIndex = progress->Readings;
        progress->FaultSince = progress->ProvenIndex;
        progress->FaultBase = progress->Proven;
    }
    TakeAsBase(&progress->Proven, progress->ProvenPhases, reading,
               passes >= 0 && passes < ExpectedSweepCycle / 2 ? passes : -1);
    progress->ProvenIndex = progress->Readings;
    progress->ProvenReadings++;
}

static void FollowSweep(WatchProgress* progress, const ClockReading& reading)
{
    FollowProvenSweep(progress, reading);
    int32_t passes = progress->Readings > 0 ? SweepPasses(progress->Whole, progress->Phases, reading) : -1;
    // Half a cycle or more: n passes on and n passes back show the same places, so the count,
    // and the way each thumb goes, are not known, and the places are taken afresh, as from the
    // first reading and after TornBeforeAnew torn ones in a row.
    progress->LastPasses = passes < ExpectedSweepCycle / 2 ? passes : -1;
    progress->LastSince = progress->WholeIndex;
    if (passes >= 0 || progress->Readings == 0 || ++progress->TornInRow == TornBeforeAnew)
        TakeAsWhole(progress, reading, progress->LastPasses);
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
    if (shortest > 0 && pace > shortest - AimMicroseconds)
        pace = shortest - AimMicroseconds;
    progress->PaceMicroseconds = pace < 0 ? 0 : pace;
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
    if (progress->Readings == 0)
        progress->ShownBefore = reading.LocalBefore;
    else if (changed)
        progress->ShownBefore = progress->ShowingSince;
    if (progress->Readings == 0 || changed)
        progress->ShowingSince = reading.LocalBefore;
    progress->BeganAt[progress->Readings % WatchHistory] = reading.LocalBefore;
    progress->Changed[progress->Readings % WatchHistory] = changed;
    progress->Readings++;
    progress->Last = reading;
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

enum { DayMilliseconds = 86400 * 1000 };

int32_t ShownFrom(const WatchProgress& progress)
{
    SYSTEMTIME earliest;
    if (EarliestShownTime(progress, &earliest))
        return MillisecondOfDay(earliest);
    return (MillisecondOfDay(progress.ShownBefore) - ShownLagMilliseconds + DayMilliseconds) % DayMilliseconds;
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
        fewest = fewest == 0 || count < fewest ? count : fewest;
    }
    return fewest;
}

int32_t GoalReached(const WatchProgress& progress, const WatchGoal& goal)
{
    return progress.Readings > 0 && progress.SweepFaults == 0 && progress.Passes >= goal.Passes &&
           progress.SinglePasses >= goal.SinglePasses && progress.NewSeconds >= goal.NewSeconds &&
           (goal.Positions == 0 || FewestPositions(progress) >= goal.Positions) &&
           (!goal.ShowsTime || ShowsCurrentSecond(progress)) && progress.ProvenReadings >= goal.WholeReadings;
}

int32_t WatchClock(HWND clock, const WatchGoal* goal, int32_t milliseconds, int32_t periodMilliseconds,
                   ReadingSeen seen, void* context, WatchProgress* progress, ClockReading* reading)
{
    StartProgress(progress);
    LONGLONG start = CounterNow();
    for (;;) {
        ReadClock(clock, reading);
        AddReading(progress, *reading);
        if (seen != 0 && seen(*reading, *progress, context))
            return WatchStopped;
        if (goal != 0 && GoalReached(*progress, *goal))
            return WatchReached;
        if (progress->SweepFaults > 0)
            return WatchSweepFault;
        if (!IsWindow(clock))
            return WatchWindowGone;
        if (CounterMilliseconds(start, CounterNow()) > milliseconds)
            return WatchTimeUp;
        if (periodMilliseconds > 0)
            Sleep(static_cast<DWORD>(periodMilliseconds));
        else
            PaceReading(*progress);
    }
}

int32_t WaitForGoal(HWND clock, const WatchGoal& goal, int32_t milliseconds, ClockReading* reading)
{
    WatchProgress progress;
    int32_t end = WatchClock(clock, &goal, milliseconds, 0, 0, 0, &progress, reading);
    if (end == WatchSweepFault)
        PrintSweepFault(progress);
    return end == WatchReached;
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

int32_t WaitForStyleVisible(HWND window, int32_t visible, int32_t (*keepWaiting)(const void* context),
                            const void* context)
{
    while (IsStyleVisible(window) != visible) {
        if (!keepWaiting(context))
            return 0;
        Sleep(1);
    }
    return 1;
}

struct FenceDeadline {
    HWND Fence;
    LONGLONG Start;
    int32_t Milliseconds;
};

static int32_t BeforeFenceDeadline(const void* context)
{
    const FenceDeadline* deadline = static_cast<const FenceDeadline*>(context);
    return IsWindow(deadline->Fence) && CounterMilliseconds(deadline->Start, CounterNow()) <= deadline->Milliseconds;
}

static int32_t FlipAndWait(HWND fence, int32_t visible, LONGLONG start, int32_t milliseconds)
{
    if (!PostMessageA(fence, WM_SETREDRAW, visible, 0))
        return 0;
    FenceDeadline deadline = {fence, start, milliseconds};
    return WaitForStyleVisible(fence, visible, BeforeFenceDeadline, &deadline);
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
