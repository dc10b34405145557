// Process start and end, and the program's main function.
#pragma once
#include <windows.h>

#include <cstdint>

// Sets up the shared state, builds and shows the clock window and runs the main loop
// until the window is closed. Returns 0, or 255 when the clock window could not be created.
int32_t ClockMain(HINSTANCE instance, HINSTANCE previousInstance, const char* commandLine, int32_t showCommand);

// Everything from process start to process end around ClockMain; returns the exit code:
// ClockMain's result, or 255 when the process-wide defaults cannot be set.
int32_t RunProcess();
