// The clock's shared state. It lives in static storage, so creating it cannot fail.
#include "model/ClockState.h"

#include <cstring>

// Both functions clear these arrays in place, so the state can be set up again after release.
SegmentGrid SegmentPattern;
SegmentGrid SweepLevel;
SegmentGrid SweepDirection;
int32_t DigitValues[DigitCount + 1];
char LastTimeText[TimeTextLength + 1];

void CreateClockState()
{
    std::memset(SegmentPattern, 0, sizeof SegmentPattern);
    std::memset(SweepLevel, 0, sizeof SweepLevel);
    // The sweep treats 0 as down, so directions need setting before the first pass: a lit level 0
    // would fall to -1.
    std::memset(SweepDirection, 0, sizeof SweepDirection);
    std::memset(DigitValues, 0, sizeof DigitValues);
    // Empty text matches no time, so the next SampleTime rewrites every pattern cell.
    LastTimeText[0] = 0;
}

void ReleaseClockState()
{
    std::memset(SegmentPattern, 0, sizeof SegmentPattern);
    std::memset(DigitValues, 0, sizeof DigitValues);
    std::memset(SweepLevel, 0, sizeof SweepLevel);
    std::memset(SweepDirection, 0, sizeof SweepDirection);
    LastTimeText[0] = 0;
}
