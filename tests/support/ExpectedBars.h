// The clock's bars as a user sees them, written out here independently of the program's own
// constants, so that the tests compare the two: six digits of seven segments, each segment a
// bar with the range 0..10 whose page tells lit (5) from dark (1), and whose lit thumb sweeps
// the positions 0..5 (tests/support/ExpectedSweep.h); where a thumb stands until its segment is
// first lit; their ids, styles and places in the window. ClockHarness.py and bench/RunBench.py
// read these numbers from this header (tests/support/ReadExpected.py).
#pragma once
#include <cstdint>

enum {
    ExpectedDigits = 6,
    ExpectedSegments = 7,
    ExpectedMinimum = 0,
    ExpectedMaximum = 10,
    ExpectedTopLevel = 5,
    ExpectedLitPage = 5,
    ExpectedDarkPage = 1,
    // A bar's thumb stands here from the clock's start until its segment is first lit, whatever
    // its start level: the bar is made with the page 10 of the range 0..10, which allows no
    // place above 1 when the start level is set, and the dark page set after it moves nothing.
    ExpectedUnlitPosition = 1,
    // The bar of segment s of digit d (both numbered from 1) has the id base + step * d + s.
    ExpectedBarIdBase = 1000,
    ExpectedBarIdStep = 10,
};

constexpr int32_t ExpectedBarId(int32_t digit, int32_t segment)
{
    return ExpectedBarIdBase + ExpectedBarIdStep * digit + segment;
}

// The styles of the bars: visible child controls, lying (horizontal) or upright (SBS_VERT).
enum : uint32_t {
    ExpectedHorizontalBarStyle = 0x50000000,
    ExpectedVerticalBarStyle = 0x50000001,
};

// Where the bars lie, in dialog units of the window's client area: the left edges of digits
// 1..6 (entry 0 unused), 120 apart within a pair and 135 between pairs, ...
static const int32_t ExpectedDigitLeft[ExpectedDigits + 1] = {0, 20, 140, 275, 395, 530, 650};

struct ExpectedPlace {
    int32_t X;   // from the digit's left edge
    int32_t Y;
    int32_t Width;
    int32_t Height;
    uint32_t Style;
};

// ... and the places of segments 1..7 in a digit (entry 0 unused): upper left, lower left,
// top, middle, bottom, upper right, lower right.
static const ExpectedPlace ExpectedSegmentPlace[ExpectedSegments + 1] = {
    {0, 0, 0, 0, 0},
    {0, 25, 10, 70, ExpectedVerticalBarStyle},
    {0, 105, 10, 70, ExpectedVerticalBarStyle},
    {10, 15, 75, 10, ExpectedHorizontalBarStyle},
    {10, 95, 75, 10, ExpectedHorizontalBarStyle},
    {10, 175, 75, 10, ExpectedHorizontalBarStyle},
    {85, 25, 10, 70, ExpectedVerticalBarStyle},
    {85, 105, 10, 70, ExpectedVerticalBarStyle},
};
