// The one observer of the running clock, for the tests and the bench: it starts the clock,
// finds its window, reads the 42 bars from a thread per bar, decodes the time they show, and
// waits for what a caller needs (passes seen, the time shown, the end). Its jobs, one file each:
// FindClock.cpp (starting and finding the clock, its end), ReadBars.cpp (the readings and their
// evidence), Watch.cpp (the watch's loop and the fence) and, with no platform header,
// WatchRules.cpp (the rules over readings, declared in ObserverRules.h).
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "tests/observer/ObserverRules.h"

LONGLONG CounterNow();
double CounterMilliseconds(LONGLONG from, LONGLONG to);
int32_t MillisecondOfDay(const SYSTEMTIME& time);

// ---- starting the clock and finding its window

// A Linux path becomes the Windows path that Wine maps it to; a Windows path stays.
void WindowsPath(const char* path, char* out, size_t size);
// Starts a program (a Linux or Windows path) with optional arguments; 1 when it started.
int32_t StartClock(const char* program, const char* arguments, PROCESS_INFORMATION* started);

enum { ExcludedCapacity = 16 };

// Which top-level windows count as the clock's. The default (all zero but Caption) is any
// shown window captioned "Quorvale".
struct WindowFilter {
    DWORD ProcessId;       // 0: any process
    const char* Caption;   // 0: any caption
    int32_t Hidden;        // 1: hidden windows match too
    HWND Excluded[ExcludedCapacity];
    int32_t ExcludedCount;
};

void ClockFilter(WindowFilter* filter, DWORD processId);
int32_t IsClockWindow(HWND window, const WindowFilter& filter);
// The first matching window, or 0; each ends as soon as it is found (or at the deadline).
HWND FindClockWindow(const WindowFilter& filter);
HWND WaitForWindow(const WindowFilter& filter, int32_t milliseconds);
// The clock of that process: its shown window captioned "Quorvale", waited for up to the
// given time.
HWND WaitForClockWindow(DWORD processId, int32_t milliseconds);

// ---- reading the bars

// Reads all 42 bars of the clock window; 1 when every bar answered. The reads leave together
// from a thread per bar: a first read of each bar waits for the clock's look, and three rounds
// follow its answer, each sent after every bar's read of the round before was answered, with
// reads between that keep the look going (JudgeWhole tells from them whether the reading is
// whole); the reading keeps the second round.
int32_t ReadClock(HWND clock, ClockReading* reading);
// Ends the reader threads and waits until they have ended. A program calls it before it ends:
// Wine ends the threads that are left when the process ends, and a thread it ends while that
// thread is itself ending can take a lock of the C library with it (docs/RELIABILITY.md, "A
// probe killed after it had finished").
void StopReaders();
// One read of each of the bars first..last (numbers 1..42), sent together without waiting, for
// an observer that must not ask too often (the bench); BarsAnswered is 1 once all have come
// back, and LastBarReading has what each gave.
void AskBars(HWND clock, int32_t first, int32_t last);
int32_t BarsAnswered();
BarReading LastBarReading(int32_t number);

// ---- watching

// How a watch ended.
enum WatchEnd { WatchReached = 1, WatchTimeUp, WatchSweepFault, WatchStopped, WatchWindowGone };
// Called with each reading once the watch has taken it in; 1 ends the watch at once.
typedef int32_t (*ReadingSeen)(const ClockReading& reading, const WatchProgress& progress, void* context);
// The one loop of a watch: reads the clock, takes each reading in (AddReading), hands it to
// seen (when given), and ends when seen asks, when the goal (when given) is reached, at once on
// a sweep fault, when the window is gone or the time is up; else the next reading comes after
// periodMilliseconds, or with 0 at once (its first reads wait for the clock's next look). The last reading stays in
// reading, the watch in progress. Returns its WatchEnd.
int32_t WatchClock(HWND clock, const WatchGoal* goal, int32_t milliseconds, int32_t periodMilliseconds,
                   ReadingSeen seen, void* context, WatchProgress* progress, ClockReading* reading);
// Reads until the goal is reached or the deadline passes; the last reading stays in reading.
// 1 when the goal was reached; 0 at the deadline, or at once on a sweep fault, which it names
// (PrintSweepFault).
int32_t WaitForGoal(HWND clock, const WatchGoal& goal, int32_t milliseconds, ClockReading* reading);
int32_t WaitForPasses(HWND clock, int32_t passes, int32_t milliseconds, ClockReading* reading);
// Reads until the bars show the local time (the goal ShowsTime).
int32_t WaitForShownTime(HWND clock, int32_t milliseconds, ClockReading* reading);

// ---- what the clock has handled

// WM_SETREDRAW is the one posted message whose effect shows from outside: it sets or clears
// WS_VISIBLE in the style of the window it is posted to. The clock's thread has a window that
// nothing aims at and that shows nothing whatever its style: COM's hidden apartment window.
HWND FindFenceWindow(DWORD thread);
int32_t IsStyleVisible(HWND window);
// Waits until WS_VISIBLE in the window's style is as given, as a WM_SETREDRAW posted to it sets
// it once the clock has handled it, for as long as keepWaiting(context) gives 1; 1 when it
// showed, 0 when keepWaiting gave up first.
int32_t WaitForStyleVisible(HWND window, int32_t visible, int32_t (*keepWaiting)(const void* context),
                            const void* context);
// Posts WM_SETREDRAW to the clock thread's fence window, flipping WS_VISIBLE, and waits until
// the flip shows, then flips it back the same way: the clock takes posted messages in order,
// one a pass (inside a loop of the platform, as they come), so by then it has handled every
// message posted to it before. 1 when both flips showed in time, 0 otherwise or without a
// fence window.
int32_t WaitUntilPostedHandled(HWND clock, int32_t milliseconds);

// ---- the end

// Waits for the process to end; 1 when it did in time, with its exit code.
int32_t WaitForExit(HANDLE process, int32_t milliseconds, DWORD* exitCode);
// Asks the clock to close as its close button does and waits for the process to end.
int32_t CloseClock(HWND clock, HANDLE process, int32_t milliseconds, DWORD* exitCode);
// Ends a process this observer started that is still running, and releases its handles.
void StopProcess(PROCESS_INFORMATION* started);
