// A scripted clock for the tests.
#include "tests/support/ScriptedClock.h"

enum { ScriptCapacity = 64 };

static LocalTimeReading Script[ScriptCapacity];
static int32_t ScriptLength = 0;
static int32_t ReadCount = 0;
void (*ClockReadObserver)() = 0;

void ScriptClock(const LocalTimeReading* readings, int32_t count)
{
    ScriptLength = count < ScriptCapacity ? count : ScriptCapacity;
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

void ReadLocalTime(LocalTimeReading* reading)
{
    int32_t index = ReadCount < ScriptLength ? ReadCount : ScriptLength - 1;
    *reading = index >= 0 ? Script[index] : LocalTimeReading{0, 0, 0};
    ReadCount++;
    if (ClockReadObserver != 0)
        ClockReadObserver();
}
