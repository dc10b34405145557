// A recording stand-in for the window layer that the main loop calls.
#include "tests/loop/RecordingWindowLayer.h"

#include "tests/support/ScriptedClock.h"
#include "window/MessagePump.h"
#include "window/RunFlag.h"
#include "window/SegmentDisplay.h"

int32_t RunFlag = 0;
std::vector<WindowCall> CallLog;
void (*PumpHook)(int32_t call) = 0;

static int32_t PumpCalls = 0;
static int32_t StopOnPumpCall = 0;

bool operator==(const WindowCall& left, const WindowCall& right)
{
    return left.Kind == right.Kind && left.BarId == right.BarId && left.Value == right.Value &&
           left.Maximum == right.Maximum;
}

std::ostream& operator<<(std::ostream& out, const WindowCall& call)
{
    switch (call.Kind) {
    case CallKind::Range:
        return out << "SetBarRange(" << call.BarId << ", " << call.Value << ", " << call.Maximum << ")";
    case CallKind::Page:
        return out << "SetBarPage(" << call.BarId << ", " << call.Value << ")";
    case CallKind::Pos:
        return out << "SetBarPos(" << call.BarId << ", " << call.Value << ")";
    case CallKind::ClockRead:
        return out << "ReadLocalTime -> " << call.Value;
    case CallKind::Pump:
        return out << "PumpStep(" << call.Value << ")";
    }
    return out << "?";
}

static void RecordClockRead()
{
    LocalTimeReading reading = LastClockReading();
    CallLog.push_back(ClockReadCall(reading.Hour * 10000 + reading.Minute * 100 + reading.Second));
}

void ResetRecording()
{
    CallLog.clear();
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

std::vector<std::vector<WindowCall>> CallLogByPass()
{
    std::vector<std::vector<WindowCall>> passes;
    std::vector<WindowCall> pass;
    for (const WindowCall& call : CallLog) {
        pass.push_back(call);
        if (call.Kind == CallKind::Pump) {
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
    CallLog.push_back({CallKind::Range, barId, minimum, maximum});
}

void SetBarPage(int32_t barId, int32_t page)
{
    CallLog.push_back(PageCall(barId, page));
}

void SetBarPos(int32_t barId, int32_t position)
{
    CallLog.push_back(PosCall(barId, position));
}

int32_t PumpStep(int32_t milliseconds)
{
    CallLog.push_back(PumpCall(milliseconds));
    PumpCalls++;
    if (PumpHook != 0)
        PumpHook(PumpCalls);
    if (StopOnPumpCall != 0 && PumpCalls == StopOnPumpCall)
        RunFlag = 0;   // as ClockWindowProc does on WM_CLOSE, inside the step
    return RunFlag != 0 ? 1 : 0;
}
