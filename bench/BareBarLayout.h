// The bare programs' 42 bars: the clock's own layout and glyphs, created plainly and sent its requests.
#pragma once
#include <windows.h>

#include <cstdint>

// Adds the 42 bars to the dialog, each with the range 0..10, the page 1 and the position 1
// (each sweep at its own level 1..4, moving up), lights the current local time and shows
// the dialog.
void StartBareBars(HWND dialog);
// Lights the segments of the current local time.
void LightBareBars();
// Sends the requests of one pass for the time last lit (page 5 and the next level for a lit
// bar, page 1 for a dark one), to the kept handles or, with lookUp, to each bar found by
// GetDlgItem first. Returns how many requests it sent.
int32_t SendBareRequests(HWND dialog, int32_t lookUp);
