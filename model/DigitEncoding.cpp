// Seven-segment encoding of one decimal digit.
#include "model/DigitEncoding.h"

// One row per digit, segments 1..7: upper left, lower left, top, middle, bottom, upper right,
// lower right. This font lights the top of 6 and the bottom of 9, and gives 7 three segments.
static const int32_t GlyphTable[10][SegmentCount + 1] = {
    {0, 1, 1, 1, 0, 1, 1, 1},   // 0
    {0, 0, 0, 0, 0, 0, 1, 1},   // 1
    {0, 0, 1, 1, 1, 1, 1, 0},   // 2
    {0, 0, 0, 1, 1, 1, 1, 1},   // 3
    {0, 1, 0, 0, 1, 0, 1, 1},   // 4
    {0, 1, 0, 1, 1, 1, 0, 1},   // 5
    {0, 1, 1, 1, 1, 1, 0, 1},   // 6
    {0, 0, 0, 1, 0, 0, 1, 1},   // 7
    {0, 1, 1, 1, 1, 1, 1, 1},   // 8
    {0, 1, 0, 1, 1, 1, 1, 1},   // 9
};

int32_t EncodeDigit(const int32_t& digit, SegmentFlagList& flags)
{
    if (digit < 0 || digit > 9)
        return 0;
    for (int32_t segment = 1; segment <= SegmentCount; segment++)
        flags[segment] = GlyphTable[digit][segment];
    return 1;
}
