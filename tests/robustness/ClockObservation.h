// Watching a running clock from another process: starting it, finding its window, reading
// what its 42 bars show and the time they spell, and closing it.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

enum { WatchedDigits = 6, WatchedSegments = 7, ObservedLitPage = 5, ObservedDarkPage = 1 };

struct BarReading {
    int32_t Read;   // 0 when the bar was not found or did not answer
    int32_t Minimum;
    int32_t Maximum;
    int32_t Page;
    int32_t Position;
};

// Cells [digit][segment] numbered from 1, like the clock's own grids.
struct ClockReading {
    BarReading Bars[WatchedDigits + 1][WatchedSegments + 1];
    char TimeText[WatchedDigits + 1];   // "?" for a digit whose bars spell no glyph
};

int32_t WatchedBarId(int32_t digit, int32_t segment);
// The flag of segment 1..7 in the glyph of digit 0..9.
int32_t GlyphSegment(int32_t digit, int32_t segment);

// A Linux path becomes the Windows path that Wine maps it to; a Windows path stays.
void WindowsPath(const char* path, char* out, size_t size);
int32_t StartClock(const char* program, PROCESS_INFORMATION* started);
// The visible top-level window captioned "Quorvale" of the process, or 0.
HWND FindClockWindow(DWORD processId);
HWND WaitForClockWindow(DWORD processId, int32_t milliseconds);

// Reads every bar's scroll state; 1 when all 42 answered.
int32_t ReadClock(HWND clock, ClockReading* reading);
void TimeTextOf(const SYSTEMTIME& time, char text[WatchedDigits + 1]);
// Reads until the bars spell the local time of this moment; 1 when they did in time.
int32_t WaitForShownTime(HWND clock, int32_t milliseconds, ClockReading* reading);
// The first thing about the bars that breaks the clock's rules (range 0..10; lit: page 5,
// position 0..5; dark: page 1, position 0..5), written to problem; 0 when there is none.
int32_t FindBarProblem(const ClockReading& reading, char* problem, size_t size);
void PrintReading(const char* label, const ClockReading& reading);

// Asks the clock to close as its close button does and waits for the process to end;
// returns 1 when it ended in time, with its exit code.
int32_t CloseClock(HWND clock, HANDLE process, int32_t milliseconds, DWORD* exitCode);
