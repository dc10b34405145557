// A recording stand-in for the window layer that the main loop calls.
#include "tests/loop/RecordingWindowLayer.h"

#include "tests/support/ScriptedClock.h"
#include "window/MessagePump.h"
#include "window/RunFlag.h"
#include "window/SegmentDisplay.h"

// Stands in for the window layer by appending a call record for each bar request and pump step,
// with clock readings joining through an observer. The same builders that tests use for expected
// calls make these records, so both sides have one form. ResetRecording leaves RunFlag at 0, so it
// must be set nonzero after the reset for PumpStep to return 1.
int32_t RunFlag = 0;
void (*PumpHook)(int32_t call) = 0;

static int32_t PumpCalls = 0;
static int32_t StopOnPumpCall = 0;

static Call LoopCall(uint32_t kind, int32_t barId, int32_t first, int32_t second)
{
    // Widening through intptr_t keeps the sign, so a first value of -1 becomes all bits set at
    // pointer width.
    return Called(kind)
        .To(static_cast<uintptr_t>(barId))
        .WithParams(static_cast<uintptr_t>(static_cast<intptr_t>(first)), second);
}

Call RangeCall(int32_t barId, int32_t minimum, int32_t maximum)
{
    return LoopCall(SetBarRangeCall, barId, minimum, maximum);
}

Call PageCall(int32_t barId, int32_t page)
{
    return LoopCall(SetBarPageCall, barId, page, 0);
}

Call PosCall(int32_t barId, int32_t position)
{
    return LoopCall(SetBarPosCall, barId, position, 0);
}

Call ClockReadCall(int32_t hhmmss)
{
    return LoopCall(ReadLocalTimeCall, 0, hhmmss, 0);
}

Call PumpCall(int32_t milliseconds)
{
    return LoopCall(PumpStepCall, 0, milliseconds, 0);
}

static const char* LoopCallName(uint32_t kind)
{
    // Indexed by kind, so the order must follow LoopCallKind; entry 0 is blank because the kinds
    // start at 1.
    static const char* const Names[] = {"", "SetBarRange", "SetBarPage", "SetBarPos", "ReadLocalTime", "PumpStep"};
    return kind < sizeof Names / sizeof Names[0] ? Names[kind] : "";
}

static void RecordClockRead()
{
    LocalTimeReading reading = LastClockReading();
    // Packs 9:05:07 as 90507, without a leading zero.
    AppendCall(ClockReadCall(reading.Hour * 10000 + reading.Minute * 100 + reading.Second));
}

void ResetRecording()
{
    CallName = LoopCallName;
    ClearCalls();
    RunFlag = 0;
    PumpCalls = 0;
    StopOnPumpCall = 0;
    PumpHook = 0;
    ClockReadObserver = RecordClockRead;
}

void StopRecordingClock()
{
    ClockReadObserver = 0;
}

void ClearRunFlagOnPumpCall(int32_t n)
{
    StopOnPumpCall = n;
}

int32_t PumpCallCount()
{
    return PumpCalls;
}

std::vector<std::vector<Call>> RecordedPasses()
{
    std::vector<std::vector<Call>> passes;
    std::vector<Call> pass;
    // Range, pump, pos gives two passes: range with pump, then pos alone. An empty recording gives
    // none.
    for (const Call& call : RecordedCalls) {
        pass.push_back(call);
        if (call.Kind == PumpStepCall) {
            passes.push_back(pass);
            pass.clear();
        }
    }
    if (!pass.empty())
        passes.push_back(pass);
    return passes;
}

void SetBarRange(int32_t barId, int32_t minimum, int32_t maximum)
{
    AppendCall(RangeCall(barId, minimum, maximum));
}

void SetBarPage(int32_t barId, int32_t page)
{
    AppendCall(PageCall(barId, page));
}

void SetBarPos(int32_t barId, int32_t position)
{
    AppendCall(PosCall(barId, position));
}

int32_t PumpStep(int32_t milliseconds)
{
    AppendCall(PumpCall(milliseconds));
    PumpCalls++;
    if (PumpHook != 0)
        PumpHook(PumpCalls);
    // Tested after the hook, so a hook that sets RunFlag on this same call is overruled.
    if (StopOnPumpCall != 0 && PumpCalls == StopOnPumpCall)
        RunFlag = 0;   // as ClockWindowProc does on WM_CLOSE, inside the step
    return RunFlag != 0 ? 1 : 0;
}
