// A recording stand-in for the window layer that the main loop calls: RunFlag, the
// SegmentDisplay requests and PumpStep. Every call goes into one log, in order, and so
// does every reading of the scripted clock (through ClockReadObserver), so that a test
// can see the whole order of a pass.
#pragma once
#include <cstdint>
#include <ostream>
#include <vector>

enum class CallKind { Range, Page, Pos, ClockRead, Pump };

struct WindowCall {
    CallKind Kind;
    int32_t BarId;     // 0 for ClockRead and Pump
    int32_t Value;     // Range: minimum; Page: page; Pos: position; Pump: milliseconds;
                       // ClockRead: the reading as hhmmss (e.g. 123456)
    int32_t Maximum;   // Range only; 0 otherwise
};

bool operator==(const WindowCall& left, const WindowCall& right);
std::ostream& operator<<(std::ostream& out, const WindowCall& call);

inline WindowCall PageCall(int32_t barId, int32_t page)
{
    return {CallKind::Page, barId, page, 0};
}
inline WindowCall PosCall(int32_t barId, int32_t position)
{
    return {CallKind::Pos, barId, position, 0};
}
inline WindowCall ClockReadCall(int32_t hhmmss)
{
    return {CallKind::ClockRead, 0, hhmmss, 0};
}
inline WindowCall PumpCall(int32_t milliseconds)
{
    return {CallKind::Pump, 0, milliseconds, 0};
}

extern std::vector<WindowCall> CallLog;

// Empties the log, sets RunFlag to 0, forgets the stop and pump hooks, counts pumps from 0
// and installs the clock-reading recorder as ClockReadObserver.
void ResetRecording();
// Uninstalls the clock-reading recorder.
void StopRecordingClock();

// PumpStep clears RunFlag on its nth call (counted from ResetRecording); 0: never.
void ClearRunFlagOnPumpCall(int32_t n);
int32_t PumpCallCount();
// Called inside PumpStep (after it has been logged) with the call's number, 1 for the first; 0 for none.
extern void (*PumpHook)(int32_t call);

// The log split into passes: each pass ends with a Pump entry (a tail without one is the last).
std::vector<std::vector<WindowCall>> CallLogByPass();
