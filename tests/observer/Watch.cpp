// The observer's watch: its loop (WatchClock) and the waits built on it, and the fence that
// tells when the clock has handled the messages posted to it.
#include "tests/observer/ClockObserver.h"

// Each turn takes one reading, folds it into the progress and only then looks for a reason to end,
// so even a limit of 0 milliseconds yields one reading, and the last one stays with the caller.
// Both goal and seen may be null; the watch then ends by a sweep fault, a lost window or the time.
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
        // GoalReached refuses a progress with sweep faults, so testing the goal first cannot hide
        // one.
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

// AddReading counts at most one pass a reading and none for the first, so 3 passes take at least
// four readings.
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

// The result is exactly 0 or 1, since WaitForStyleVisible compares it with the wanted state.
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

// The default handling of WM_SETREDRAW sets or clears WS_VISIBLE, so the style bit shows from
// another process that the message was handled.
static int32_t FlipAndWait(HWND fence, int32_t visible, LONGLONG start, int32_t milliseconds)
{
    if (!PostMessageA(fence, WM_SETREDRAW, visible, 0))
        return 0;
    FenceDeadline deadline = {fence, start, milliseconds};
    return WaitForStyleVisible(fence, visible, BeforeFenceDeadline, &deadline);
}

// The fence belongs to the clock's own thread, so a message posted to it queues behind those
// already posted to the clock. The first flip must go to the opposite state, or the wait would end
// at once; the second restores the style. Both count from one start, so the limit covers them
// together.
int32_t WaitUntilPostedHandled(HWND clock, int32_t milliseconds)
{
    HWND fence = FindFenceWindow(GetWindowThreadProcessId(clock, NULL));
    if (fence == 0)
        return 0;
    LONGLONG start = CounterNow();
    int32_t visible = IsStyleVisible(fence);
    return FlipAndWait(fence, !visible, start, milliseconds) && FlipAndWait(fence, visible, start, milliseconds);
}
