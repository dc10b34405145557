// The clock's glyph table, written out here independently of the
// program's own table, so that the tests compare the two.
#pragma once
#include <cstdint>

// Row per digit 0..9; columns are segments 1..7: upper left, lower left, top, middle,
// bottom, upper right, lower right.
static const int32_t ExpectedGlyph[10][7] = {
    {1, 1, 1, 0, 1, 1, 1},   // 0: a b c d e f
    {0, 0, 0, 0, 0, 1, 1},   // 1: b c
    {0, 1, 1, 1, 1, 1, 0},   // 2: a b d e g
    {0, 0, 1, 1, 1, 1, 1},   // 3: a b c d g
    {1, 0, 0, 1, 0, 1, 1},   // 4: b c f g
    {1, 0, 1, 1, 1, 0, 1},   // 5: a c d f g
    {1, 1, 1, 1, 1, 0, 1},   // 6: a c d e f g
    {0, 0, 1, 0, 0, 1, 1},   // 7: a b c
    {1, 1, 1, 1, 1, 1, 1},   // 8: all seven
    {1, 0, 1, 1, 1, 1, 1},   // 9: a b c d f g
};

// The flag of segment 1..7 for digit 0..9.
inline int32_t ExpectedSegment(int32_t digit, int32_t segment)
{
    return ExpectedGlyph[digit][segment - 1];
}
