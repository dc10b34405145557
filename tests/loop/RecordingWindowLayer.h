// A recording stand-in for the window layer that the main loop calls: RunFlag, the
// SegmentDisplay requests and PumpStep. Every call goes into the one recording
// (tests/support/CallSequence.h), in order, and so does every reading of the scripted clock
// (through ClockReadObserver), so that a test can see the whole order of a pass.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/support/CallSequence.h"

// The kinds of call recorded. Target: the bar's identifier (0 for the clock and PumpStep);
// First: the minimum, page, position, milliseconds, or the reading as hhmmss (e.g. 123456);
// Second: the maximum of a range, 0 otherwise.
enum LoopCallKind : uint32_t {
    SetBarRangeCall = 1,
    SetBarPageCall,
    SetBarPosCall,
    ReadLocalTimeCall,
    PumpStepCall,
};

Call RangeCall(int32_t barId, int32_t minimum, int32_t maximum);
Call PageCall(int32_t barId, int32_t page);
Call PosCall(int32_t barId, int32_t position);
Call ClockReadCall(int32_t hhmmss);
Call PumpCall(int32_t milliseconds);

// Empties the recording, sets RunFlag to 0, forgets the stop and pump hooks, counts pumps from 0
// and installs the clock-reading recorder as ClockReadObserver.
void ResetRecording();
// Uninstalls the clock-reading recorder.
void StopRecordingClock();

// PumpStep clears RunFlag on its nth call (counted from ResetRecording); 0: never.
void ClearRunFlagOnPumpCall(int32_t n);
int32_t PumpCallCount();
// Called inside PumpStep (after it has been recorded) with the call's number, 1 for the first; 0 for none.
extern void (*PumpHook)(int32_t call);

// The recording split into passes: each pass ends with a PumpStep (a tail without one is the last).
std::vector<std::vector<Call>> RecordedPasses();
