// Seven-segment encoding of one decimal digit.
#pragma once
#include "model/ClockState.h"

// Seven flags numbered 1..7 in segment order; entry 0 is unused.
typedef int32_t SegmentFlagList[SegmentCount + 1];

// Writes the seven flags of digit 0..9 into flags and returns 1; for any other digit
// writes nothing and returns 0.
int32_t EncodeDigit(const int32_t& digit, SegmentFlagList& flags);
