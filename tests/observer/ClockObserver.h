// The one observer of the running clock, for the tests and the bench: it starts the clock,
// finds its window, reads the 42 bars in one batch from a thread per bar, decodes the time
// they show, and waits for what a caller needs (passes seen, the time shown, the end). Its
// three jobs, one file each: FindClock.cpp (starting and finding the clock, its end),
// ReadBars.cpp (the readings, their timing, the time the bars spell and the bars' rules) and
// WatchRules.cpp (the watch: the sweep, the pace, the time shown, the goals, the fence).
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "tests/support/ExpectedBars.h"
#include "tests/support/ExpectedPass.h"

enum {
    // The bars, numbered 1..42 (BarIdOfNumber).
    ObservedBars = ExpectedDigits * ExpectedSegments,
    // A new second shows from the pass after the one whose time sample saw it. A watch tells
    // from when its last reading may show a time (EarliestShownTime); a reading that cannot
    // tell (the first few of a watch, or any while the clock makes no pass) may show a time up
    // to this much older than the start of the first reading that showed the bars as they were
    // before their last change (ShownFrom), which allows for passes slowed by a busy machine.
    ShownLagMilliseconds = 1000,
    // How long the clock may take to answer one read; only a clock that stopped takes longer.
    AnswerMilliseconds = 30000,
    // The deadline of every wait: a clock that runs, however busy the machine, is far faster.
    HungMilliseconds = 60000,
};

// What one bar answered, with the observer's performance counter just before the read was
// sent and when the answer came back.
struct BarReading {
    int32_t Read;   // 0 when the bar was not found or did not answer
    int32_t Minimum;
    int32_t Maximum;
    int32_t Page;
    int32_t Position;
    int32_t TrackPosition;
    LONGLONG SentAt;
    LONGLONG AnsweredAt;
};

// One batch of all 42 reads. Bars[digit][segment] numbered from 1 like the clock's grids;
// LocalBefore and LocalAfter (the observer's local time) enclose the batch, and After
// (performance counter) ends it: the clock answered every read between them.
//
// Whole: the timing shows that the clock answered all 42 reads in one pump step, so that they
// show the bars between two passes. The clock answers reads sent to it only while it looks at
// its queue, once a pump step, and a step that finds no message sleeps
// ExpectedPumpSleep before the next pass: so two reads answered in different steps
// lie further apart than that sleep, counted from the earlier one's send (before it was
// answered) to the later one's answer (after). A reading whose first send and last answer lie
// closer (Span) was answered in one step, whatever the delays of the observer's own threads.
// Any other reading may be torn: some of its reads answered a pass or more after others. The
// rule needs the step's sleep, so it holds while no message is posted to the clock; an action
// on it (a click, a posted message) comes before the watch that judges it.
struct ClockReading {
    BarReading Bars[ExpectedDigits + 1][ExpectedSegments + 1];
    LONGLONG After;
    SYSTEMTIME LocalBefore;
    SYSTEMTIME LocalAfter;
    int32_t Complete;           // 1 when all 42 bars answered
    int32_t SpanMicroseconds;   // from the first read sent to the last answer
    int32_t ShownWhole;         // 1 when complete and Span is under the pump's sleep
    int32_t WaitMicroseconds;   // from the last read sent to the first answer
    LONGLONG FirstAnswerAt;
    char TimeText[ExpectedDigits + 1];   // '?' for a digit whose bars spell no glyph
};

// The bars numbered 1..42 in the clock's request order: digit by digit, segments 1..7.
int32_t BarIdOfNumber(int32_t number);
BarReading* BarOfNumber(ClockReading* reading, int32_t number);
const BarReading* BarOfNumber(const ClockReading* reading, int32_t number);
double CounterMilliseconds(LONGLONG from, LONGLONG to);
LONGLONG CounterNow();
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

// Reads all 42 bars of the clock window at once; 1 when every bar answered. The reads leave
// together and the clock answers them inside its message pump; whether in one step, between
// two passes, the timing tells (ShownWhole).
int32_t ReadClock(HWND clock, ClockReading* reading);
// Ends the reader threads and waits until they have ended. A program calls it before it ends:
// Wine ends the threads that are left when the process ends, and a thread it ends while that
// thread is itself ending can take a lock of the C library with it (docs/RELIABILITY.md, "A
// probe killed after it had finished").
void StopReaders();
// The same without waiting, for an observer that must not ask too often (the bench): sends
// the reads of bars first..last (numbers 1..42); BarsAnswered is 1 once all have come back,
// and LastBarReading has what each gave.
void AskBars(HWND clock, int32_t first, int32_t last);
int32_t BarsAnswered();
BarReading LastBarReading(int32_t number);

// The six digits the bars' pages spell (ExpectedLitPage lit, ExpectedDarkPage dark, digits
// as in ExpectedGlyphs.h), '?' for any other look of a digit.
void DecodeReading(ClockReading* reading);
void TimeTextOf(const SYSTEMTIME& time, char text[ExpectedDigits + 1]);
// The bars that the time lights: lit[digit][segment] set to 1 for every segment lit in the time
// of some moment from marginSeconds before from to marginSeconds after to, a second apart.
void MarkLitSeconds(const SYSTEMTIME& from, const SYSTEMTIME& to, int32_t marginSeconds,
                    int32_t lit[ExpectedDigits + 1][ExpectedSegments + 1]);
// The first thing about the bars that breaks the clock's rules (the range, pages and top
// level of ExpectedBars.h), written to problem; 0 when there is none.
int32_t FindBarProblem(const ClockReading& reading, char* problem, size_t size);
void PrintReading(const char* label, const ClockReading& reading);
// 1 when some bar shows another page or position in the later reading: a pass lay between.
int32_t BarsChanged(const ClockReading& earlier, const ClockReading& later);

// ---- watching: what a caller waits for, counted over consecutive readings

struct WatchGoal {
    int32_t Passes;          // passes seen: readings after which some thumb lit in both moved
    int32_t SinglePasses;    // pairs of whole readings exactly one pass apart (ReadingPasses 1),
                             // with only torn ones between: every thumb lit in both took one step
    int32_t Positions;       // every thumb lit in all readings (one at least) seen at so many places
    int32_t NewSeconds;      // changes of the time shown
    int32_t ShowsTime;       // 1: the last reading shows the second in which it ended
                             // (ShowsCurrentSecond)
    int32_t WholeReadings;   // readings shown whole by their timing (ShownWhole), judged strictly
};

enum { WatchHistory = 32 };

struct WatchProgress {
    int32_t Readings;
    int32_t Passes;
    int32_t SinglePasses;
    int32_t NewSeconds;
    int32_t LitThroughout[ObservedBars + 1];   // by bar number
    int32_t PositionsSeen[ObservedBars + 1];   // a bit per position
    // The sweep followed over whole readings (see ReadingPasses): the last whole one, its
    // index, and where each thumb lit in it may be in its sweep, a bit per place of
    // ExpectedSweep, narrowed reading by reading (0 for a dark one); the torn readings since.
    ClockReading Whole;
    int32_t WholeIndex;
    int32_t Phases[ObservedBars + 1];
    int32_t TornInRow;
    int32_t LastPasses;                   // of the last reading: ReadingPasses
    int32_t LastSince;                    // and ReadingSince
    char LastShown[ExpectedDigits + 1];   // the last time decoded without a '?'
    ClockReading Last;
    // Of the latest readings, by reading count modulo WatchHistory: when each began, and
    // whether it differed from the one before (then a pass lay between them).
    SYSTEMTIME BeganAt[WatchHistory];
    // The start of the first reading that showed the bars as the last one shows them, and of the
    // first that showed them as they were before the last change (ShownBefore): a clock held up
    // inside a loop of the platform answers reads but makes no pass, and its first pass after
    // shows the time it sampled before it was held up.
    SYSTEMTIME ShowingSince;
    SYSTEMTIME ShownBefore;
    int32_t Changed[WatchHistory];
    // The pace of the readings (PaceReading): how long after the last answer of one the next
    // is sent, and the latest times of a pass, each the time between the first answers of two
    // readings in a row over the passes the sweep counts between them.
    int32_t PaceMicroseconds;
    int32_t Steps[WatchHistory];

    // The sweep over the readings shown whole by their timing (ShownWhole): the last of them,
    // its index and its thumbs' places; the sweep faults seen, the first one's readings.
    ClockReading Proven;
    int32_t ProvenReadings;
    int32_t ProvenIndex;
    int32_t ProvenPhases[ObservedBars + 1];
    int32_t SweepFaults;
    int32_t FaultIndex;
    int32_t FaultSince;
    ClockReading FaultBase;
};

// The passes between the last reading and the last whole one before it (ReadingSince, an
// index of the watch's readings), told by the sweep: every pass moves every lit thumb one
// step, so the fewest passes (modulo the sweep's ten) that carry every thumb lit in both from
// the places of the sweep at which the whole readings so far put it to the place it now
// shows. -1 for the first reading and for a torn one, whose answers came from several of the
// clock's pump steps: some thumbs were read a pass or more after others, and no one count
// carries them all. A torn reading is set aside; after TornBeforeAnew of them in a row the
// places are taken afresh from the last, as from the first. A count of half the cycle or more
// is -1 too, and the places are taken afresh: five passes on look like five back, and nine on
// like one back, so from so far apart neither the count nor the way a thumb goes can be told
// (taken as the fewest, a watch that fell nine passes behind once would count every pass after
// as nine). A clock that moved its thumbs unevenly would look torn throughout, and one that
// moved them two steps a pass would never show a pair one pass apart.
enum { TornBeforeAnew = 3 };
int32_t ReadingPasses(const WatchProgress& progress);
int32_t ReadingSince(const WatchProgress& progress);
void StartProgress(WatchProgress* progress);
void AddReading(WatchProgress* progress, const ClockReading& reading);
// No goal is reached once the watch has seen a sweep fault: two readings shown whole by their
// timing alone, the same second or one apart, whose thumbs no one count of passes explains.
int32_t GoalReached(const WatchProgress& progress, const WatchGoal& goal);
// Names the first sweep fault and prints the earlier of its two readings.
void PrintSweepFault(const WatchProgress& progress);
// The fewest places at which a thumb lit throughout has been seen, 0 when none was.
int32_t FewestPositions(const WatchProgress& progress);
// The observer's local time at the start of a reading that the clock answered at least two
// passes before the last one; 0 when the readings kept do not show one. The last reading
// shows a time that the clock sampled after it: a pass shows the time sampled in the pass
// before, and that sampling follows the answers of the pass before that.
int32_t EarliestShownTime(const WatchProgress& progress, SYSTEMTIME* earliest);
// The one rule for the time shown. ShownFrom: the earliest moment (ms of the day) whose second
// the last reading may show: EarliestShownTime when the watch knows it, else the start of the
// first reading that showed the bars as they were before their last change (ShownBefore) less
// ShownLagMilliseconds (wrapped into the day). ShownSeconds: how many seconds the
// rule allows, from the second of ShownFrom to that of the end of the reading.
// ShowsLocalTime: 1 when the last reading is complete and shows one of them, 0 otherwise.
int32_t ShownFrom(const WatchProgress& progress);
int32_t ShownSeconds(const WatchProgress& progress);
int32_t ShowsLocalTime(const WatchProgress& progress);
// 1 when the last reading shows the local time and that is the second in which the reading
// ended: the clock has caught up with the time. A clock a second late never shows it (one a
// second early can, in a reading that ends in the next second; the end-to-end time tests tell
// that one). A clock that runs shows it in every reading that ends within the second in which
// the clock sampled the time it shows, on a slow machine too, where ShownSeconds is rarely 1.
int32_t ShowsCurrentSecond(const WatchProgress& progress);

// Waits until the moment for the next reading of a watch. Sent at once after the last one, a
// reading would wait in the clock's queue for most of a pass, longer than the pump's sleep, and
// so could never be shown whole; so each one is sent to arrive a little before the clock's next
// look at its queue (AimMicroseconds before it), the pace learnt from how long the readings
// before it waited there.
enum { AimMicroseconds = 2500 };
void PaceReading(const WatchProgress& progress);
// How a watch ended.
enum WatchEnd { WatchReached = 1, WatchTimeUp, WatchSweepFault, WatchStopped, WatchWindowGone };
// Called with each reading once the watch has taken it in; 1 ends the watch at once.
typedef int32_t (*ReadingSeen)(const ClockReading& reading, const WatchProgress& progress, void* context);
// The one loop of a watch: reads the clock, takes each reading in (AddReading), hands it to
// seen (when given), and ends when seen asks, when the goal (when given) is reached, at once on
// a sweep fault, when the window is gone or the time is up; else the next reading comes after
// periodMilliseconds, or with 0 at the pace of PaceReading. The last reading stays in reading,
// the watch in progress. Returns its WatchEnd.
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
