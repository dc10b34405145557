// Reading the local time and noticing when its six-character text changes.
#pragma once
#include "model/ClockState.h"

struct LocalTimeReading {
    int32_t Hour;     // 0..23
    int32_t Minute;   // 0..59
    int32_t Second;   // 0..59
};

// The one seam to the platform's clock. The program binds it to GetLocalTime (window/LocalTime.cpp); tests bind
// it to a scripted clock.
void ReadLocalTime(LocalTimeReading* reading);

// Takes the time text from one reading of the clock. When it differs from LastTimeText,
// rewrites LastTimeText, all six DigitValues and all 42 SegmentPattern cells and returns 1;
// otherwise writes nothing and returns 0.
int32_t SampleTime();
