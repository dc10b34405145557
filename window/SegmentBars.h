// The 42 segment bars: their layout and their creation.
#pragma once
#include <windows.h>

#include <cstdint>

#include "model/ClockState.h"

// Where a bar lies in dialog units, and the style it is added with (0: the default).
struct SegmentPlace {
    int32_t X;   // from the digit's origin
    int32_t Y;
    int32_t Width;
    int32_t Height;
    DWORD Style;
};

// The layout: the left edges of digits 1..6 and the places of segments 1..7 (entry 0 unused).
extern const int32_t DigitOrigins[DigitCount + 1];
extern const SegmentPlace SegmentPlaces[SegmentCount + 1];

// The style a bar is created with: style 0 becomes a vertical bar when the place is
// narrower than tall in pixels and a horizontal one otherwise; every bar is a visible child.
DWORD ScrollBarStyle(DWORD style, int32_t pixelWidth, int32_t pixelHeight);

// Creates one scroll-bar control as a child of window, in the window's units, with the
// window's font and the scroll state 0..100 / page 10 / position 0. Style 0 means the
// default: a vertical bar when the place is narrower than tall, otherwise horizontal.
void AddScrollBar(HWND window, int32_t barId, int32_t x, int32_t y, int32_t width, int32_t height, DWORD style);

// Adds the 42 bars to window, digit 1..6 and within each digit segment 1..7.
void AddSegmentBars(HWND window);
