// A scripted clock for the tests.
#include "tests/support/ScriptedClock.h"

// Replaces the local clock with a script: ScriptClock and SetClock fill it, and ReadLocalTime
// moves through it by ReadCount.
static LocalTimeReading Script[ScriptedClockCapacity];
static int32_t ScriptLength = 0;
static int32_t ReadCount = 0;
static LocalTimeReading LastReading = {0, 0, 0};
void (*ClockReadObserver)() = 0;

void ScriptClock(const LocalTimeReading* readings, int32_t count)
{
    if (count < 0)
        count = 0;
    ScriptLength = count < ScriptedClockCapacity ? count : ScriptedClockCapacity;
    for (int32_t index = 0; index < ScriptLength; index++)
        Script[index] = readings[index];
    ReadCount = 0;
}

void SetClock(int32_t hour, int32_t minute, int32_t second)
{
    LocalTimeReading reading = {hour, minute, second};
    ScriptClock(&reading, 1);
}

int32_t ClockReadCount()
{
    return ReadCount;
}

LocalTimeReading LastClockReading()
{
    return LastReading;
}

void ReadLocalTime(LocalTimeReading* reading)
{
    // With two readings, the third call has ReadCount 2 and takes index 1 again; an empty script
    // gives -1.
    int32_t index = ReadCount < ScriptLength ? ReadCount : ScriptLength - 1;
    *reading = index >= 0 ? Script[index] : LocalTimeReading{0, 0, 0};
    LastReading = *reading;
    ReadCount++;
    // Called last, so that the observer already finds this reading in LastClockReading and
    // ClockReadCount.
    if (ClockReadObserver != 0)
        ClockReadObserver();
}
