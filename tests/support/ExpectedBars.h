// The clock's bars as a user sees them, written out here independently of the program's own
// constants, so that the tests compare the two: six digits of seven segments, each segment a
// bar with the range 0..10 whose page tells lit (5) from dark (1), and whose lit thumb sweeps
// the positions 0..5 (tests/support/ExpectedSweep.h). ClockHarness.py and bench/RunBench.py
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
    // The bar of segment s of digit d (both numbered from 1) has the id base + step * d + s.
    ExpectedBarIdBase = 1000,
    ExpectedBarIdStep = 10,
};

inline int32_t ExpectedBarId(int32_t digit, int32_t segment)
{
    return ExpectedBarIdBase + ExpectedBarIdStep * digit + segment;
}
