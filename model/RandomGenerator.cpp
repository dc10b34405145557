// The pseudo-random generator behind the segments' start levels.
#include "model/RandomGenerator.h"

uint32_t RandomState = 0xFFFFFFFFu;

double NextRandom()
{
    RandomState = RandomState * 134775813u + 1u;
    // 31 bits scaled by a power of two: exact in double, never rounded up to 1.
    return static_cast<double>(RandomState >> 1) / 2147483648.0;
}
