// The pseudo-random generator behind the segments' start levels: a 32-bit linear
// congruential generator with a fixed start state, never seeded.
#pragma once
#include <cstdint>

extern uint32_t RandomState;   // 0xFFFFFFFF at process start

// Advances RandomState one step and returns its top 31 bits as a fraction 0 <= r < 1.
double NextRandom();
