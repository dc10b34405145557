// The sweep of a lit thumb, written out here independently of the program's own rule: its
// place over the passes of one cycle, up one step a pass from 0 to the top level and back down
// to 1, so that a cycle has twice as many passes as the top level.
#pragma once
#include <cstdint>

#include "tests/support/ExpectedBars.h"

enum { ExpectedSweepCycle = 2 * ExpectedTopLevel };

static const int32_t ExpectedSweep[] = {0, 1, 2, 3, 4, 5, 4, 3, 2, 1};
static_assert(sizeof ExpectedSweep / sizeof ExpectedSweep[0] == ExpectedSweepCycle, "one place for each pass");
