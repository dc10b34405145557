// The 42 bars of the bare programs: the clock's layout and control identifiers, created
// plainly in a dialog.
#pragma once
#include <windows.h>

#include <cstdint>

enum { BareDigits = 6, BareSegments = 7, BareBarCount = BareDigits * BareSegments };

// The control identifier of bar 0..41 (digit-major, segments in the clock's order): 1011..1067.
int32_t BareBarId(int32_t bar);

// Creates the bars in the dialog, each with the range 0..10, the page 1 and the position 1.
void AddBareBars(HWND dialog, HWND* bars);

// The bars' lit flags for the time last lit: 1 for the segments it lights.
extern int32_t BareLit[BareBarCount];

// Adds the bars to the dialog (each sweep at level 1 + bar % 4, moving up), lights the
// current local time and shows the dialog.
void StartBareBars(HWND dialog);
// Sets BareLit from the current local time.
void LightBareBars();
// Sends the requests of one pass for BareLit (page 5 and the next level for a lit bar, page 1
// for a dark one), to the kept handles or, with lookUp, to each bar found by GetDlgItem first.
// Returns how many requests it sent.
int32_t SendBareRequests(HWND dialog, int32_t lookUp);
