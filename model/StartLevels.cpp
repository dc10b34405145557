// The first sweep level of each segment.
#include "model/StartLevels.h"

#include <cmath>

#include "model/RandomGenerator.h"

int32_t DrawStartLevel()
{
    return 1 + static_cast<int32_t>(std::floor(4.0 * NextRandom()));
}
