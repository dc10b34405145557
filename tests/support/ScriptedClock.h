// A scripted clock for the tests: ReadLocalTime returns the readings queued here, in order,
// and repeats the last one when the script runs out.
#pragma once
#include <cstdint>

#include "model/TimeSampling.h"

void ScriptClock(const LocalTimeReading* readings, int32_t count);
void SetClock(int32_t hour, int32_t minute, int32_t second);
int32_t ClockReadCount();   // readings taken since the last ScriptClock or SetClock

// Called after every reading, e.g. to record it in a sequence; 0 for none.
extern void (*ClockReadObserver)();
