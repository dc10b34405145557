// Reading the local time and noticing when its six-character text changes.
#include "model/TimeSampling.h"

#include <cstring>

#include "model/DigitEncoding.h"

static void PutTwoDigits(char* text, int32_t value)
{
    text[0] = static_cast<char>('0' + value / 10);
    text[1] = static_cast<char>('0' + value % 10);
}

int32_t SampleTime()
{
    // One reading supplies all three fields: reading the clock once per field would combine
    // fields from both sides of a carry (12:59:59 -> 13:00:00 could show 12:00:00).
    LocalTimeReading reading;
    ReadLocalTime(&reading);

    char text[TimeTextLength + 1];
    PutTwoDigits(text + 0, reading.Hour);
    PutTwoDigits(text + 2, reading.Minute);
    PutTwoDigits(text + 4, reading.Second);
    text[TimeTextLength] = 0;

    if (std::strcmp(text, LastTimeText) == 0)
        return 0;

    SegmentFlagList segmentFlags = {0};
    std::memcpy(LastTimeText, text, sizeof LastTimeText);
    for (int32_t digit = 1; digit <= DigitCount; digit++) {
        DigitValues[digit] = LastTimeText[digit - 1] - '0';
        EncodeDigit(DigitValues[digit], segmentFlags);
        for (int32_t segment = 1; segment <= SegmentCount; segment++)
            SegmentPattern[digit][segment] = segmentFlags[segment];
    }
    return 1;
}
