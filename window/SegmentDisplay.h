// The requests that set what a segment bar shows. Each finds the bar with the given
// control identifier in ClockWindow afresh, sends it one scroll-info request with
// immediate redraw and reports nothing; an identifier that names no bar has no effect.
#pragma once
#include <cstdint>

void SetBarRange(int32_t barId, int32_t minimum, int32_t maximum);
void SetBarPage(int32_t barId, int32_t page);
void SetBarPos(int32_t barId, int32_t position);

// Gives every bar the range 0..10, its drawn start level and a one-unit page.
void InitSegmentBars();
