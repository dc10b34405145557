// What a program under measurement shares with the benchmark's observer: how many passes
// its main loop has made and when it first stood fully painted.
#pragma once
#include <windows.h>

#include <cstdint>

// The observer creates the block under this name before it starts the program.
extern const char BenchCountersName[];

struct BenchCounters {
    volatile LONG Passes;
    volatile LONG Painted;              // 1 once FirstPaintTime holds
    volatile LONGLONG FirstPaintTime;   // QueryPerformanceCounter
};

// Counts one pass of a main loop; the first call also records the first full paint,
// since the first pass ends with the window and every bar painted.
void CountPass();

// Records the moment of the first full paint, once.
void MarkFirstPaint();
