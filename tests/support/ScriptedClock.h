// A scripted clock for the tests: ReadLocalTime returns the readings queued here, in order,
// and repeats the last one when the script runs out (00:00:00 when nothing was scripted).
#pragma once
#include <cstdint>

#include "model/TimeSampling.h"

enum { ScriptedClockCapacity = 64 };

// Queues up to ScriptedClockCapacity readings (more are dropped) and resets the read count.
void ScriptClock(const LocalTimeReading* readings, int32_t count);
// Queues the one reading hour:minute:second and resets the read count.
void SetClock(int32_t hour, int32_t minute, int32_t second);
int32_t ClockReadCount();   // readings taken since the last ScriptClock or SetClock
// The reading that the last ReadLocalTime call handed out ({0, 0, 0} before the first).
LocalTimeReading LastClockReading();

// Called after every reading, e.g. to record it in a sequence; 0 for none.
extern void (*ClockReadObserver)();
