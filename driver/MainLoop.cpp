// The main loop and its sweep rule.
#include "driver/MainLoop.h"

#include "model/ClockState.h"
#include "model/TimeSampling.h"
#include "window/MessagePump.h"
#include "window/RunFlag.h"
#include "window/SegmentDisplay.h"

// Animates the segment bars: each pass sends pages and positions from the shared grids, then
// samples the time, so a new pattern reaches the bars in the following pass.
enum { LitPage = 5, DarkPage = 1, TopLevel = 5, PumpMilliseconds = 10 };

// A lit segment moves one level per pass and turns in the same pass that reaches 5 or 0.
static void AdvanceSweep(int32_t digit, int32_t segment)
{
    if (SweepDirection[digit][segment] == 1) {
        SweepLevel[digit][segment] += 1;
        // Equality suffices only while levels stay in 0..5: 4 going up becomes 5 and turns, but 5
        // still going up would become 6 and never turn.
        if (SweepLevel[digit][segment] == TopLevel)
            SweepDirection[digit][segment] = -1;
    } else {
        SweepLevel[digit][segment] -= 1;
        if (SweepLevel[digit][segment] == 0)
            SweepDirection[digit][segment] = 1;
    }
}

void MainLoopPass()
{
    for (int32_t digit = 1; digit <= DigitCount; digit++) {
        for (int32_t segment = 1; segment <= SegmentCount; segment++) {
            int32_t barId = SegmentBarId(digit, segment);
            if (SegmentPattern[digit][segment] == 1) {
                AdvanceSweep(digit, segment);
                SetBarPage(barId, LitPage);
                SetBarPos(barId, SweepLevel[digit][segment]);
            } else {
                // Level and direction stay untouched, so a relit segment resumes its sweep where
                // it stopped.
                SetBarPage(barId, DarkPage);
            }
        }
    }
    SampleTime();
    PumpStep(PumpMilliseconds);
}

void RunMainLoop()
{
    while (RunFlag != 0)
        MainLoopPass();
}
