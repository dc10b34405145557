// The clock window: its build, and the program's handler of its messages.
#pragma once
#include <windows.h>

#include <cstdint>

#include "window/RunFlag.h"

extern HWND ClockWindow;   // 0 until built; keeps its value after the window is destroyed
extern HWND SavedFocus;    // the focus window at the last deactivation, or 0

// Creates the hidden window and its 42 bars, sets the icon, initialises the bars, sets
// RunFlag to 1 and shows the window. Returns 0.
int32_t BuildClockWindow(HWND parent);

// Keeps the focus across deactivation and clears RunFlag on WM_CLOSE. Returns 0.
int32_t ClockWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
