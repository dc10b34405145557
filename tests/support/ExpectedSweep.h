// The sweep of a lit thumb, written out here independently of the program's own rule: its
// place over the passes of one cycle, up one step a pass from 0 to 5 and back down to 1.
#pragma once
#include <cstdint>

enum { ExpectedSweepCycle = 10 };

static const int32_t ExpectedSweep[ExpectedSweepCycle] = {0, 1, 2, 3, 4, 5, 4, 3, 2, 1};
