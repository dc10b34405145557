// The 42 segment bars: their layout and their creation.
#pragma once
#include <windows.h>

#include <cstdint>

// Creates one scroll-bar control as a child of window, in the window's units, with the
// window's font and the scroll state 0..100 / page 10 / position 0. Style 0 means the
// default: a vertical bar when the place is narrower than tall, otherwise horizontal.
void AddScrollBar(HWND window, int32_t barId, int32_t x, int32_t y, int32_t width, int32_t height, DWORD style);

// Adds the 42 bars to window, digit 1..6 and within each digit segment 1..7.
void AddSegmentBars(HWND window);
