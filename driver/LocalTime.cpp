// The clock's time source: the platform's local time.
#include <windows.h>

#include "model/TimeSampling.h"

void ReadLocalTime(LocalTimeReading* reading)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    reading->Hour = now.wHour;
    reading->Minute = now.wMinute;
    reading->Second = now.wSecond;
}
