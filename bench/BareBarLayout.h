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

// Sets lit[bar] to 1 for the segments that the current local time lights, 0 for the others.
void LightBareBars(int32_t* lit);
