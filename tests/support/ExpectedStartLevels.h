// The 42 start levels that every run of the clock gives its segments, written out here
// independently of the program's generator, so that the tests compare the two.
#pragma once
#include <cstdint>

// Numbered from 1 like the program's grids: [digit 1..6][segment 1..7], in the order the
// levels are drawn (digit by digit, segments in bar order); row and column 0 stay unused.
static const int32_t ExpectedStartLevel[7][8] = {
    {0},
    {0, 4, 1, 3, 1, 4, 1, 2},
    {0, 4, 2, 4, 3, 4, 2, 3},
    {0, 4, 3, 2, 4, 1, 4, 3},
    {0, 4, 1, 2, 4, 1, 3, 3},
    {0, 2, 1, 4, 2, 2, 4, 3},
    {0, 2, 1, 4, 3, 4, 1, 4},
};
