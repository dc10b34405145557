// The model's clock seam bound to the platform's local time. It lives in the Win32 layer
// because the model includes no platform header.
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
