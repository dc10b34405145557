// The first sweep level of each segment.
#pragma once
#include <cstdint>

// Returns a start level 1..4 made from the generator's next value.
int32_t DrawStartLevel();
