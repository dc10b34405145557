// The clock's shared state: the segment grids, the digit values and the last time text.
#pragma once
#include <cstdint>

enum { DigitCount = 6, SegmentCount = 7, TimeTextLength = 6 };

// Grids are numbered from 1: cell [d][s] holds digit d = 1..6, segment s = 1..7
// (upper left, lower left, top, middle, bottom, upper right, lower right). Row and column 0 stay unused.
typedef int32_t SegmentGrid[DigitCount + 1][SegmentCount + 1];

extern SegmentGrid SegmentPattern;   // 1 lit, 0 dark; written only by SampleTime
extern SegmentGrid SweepLevel;       // 0..5, a lit segment's thumb position
extern SegmentGrid SweepDirection;   // 1 up, -1 down
extern int32_t DigitValues[DigitCount + 1];
extern char LastTimeText[TimeTextLength + 1];   // empty, or six digit characters

// The control identifier of the bar for digit d and segment s: 1011 .. 1067.
inline int32_t SegmentBarId(int32_t digit, int32_t segment)
{
    return 1000 + 10 * digit + segment;
}

// Zeroes the grids (SegmentPattern, SweepLevel, SweepDirection, then DigitValues) and empties the text.
void CreateClockState();
// Releases the grids (SegmentPattern, DigitValues, SweepLevel, SweepDirection), then the text.
void ReleaseClockState();
