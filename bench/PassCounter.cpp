// The clock's benchmark build: the shipped program's objects, with the main loop's call of
// PumpStep routed through a pass counter by the linker (--wrap), so the shipped exe itself
// carries no counting.
#include <cstdint>

#include "bench/BenchCounters.h"

// The linker's names for the wrapped function and the original one (PumpStep(int)).
int32_t CountedPumpStep(int32_t milliseconds) __asm__("___wrap__Z8PumpStepi");
int32_t UncountedPumpStep(int32_t milliseconds) __asm__("___real__Z8PumpStepi");

int32_t CountedPumpStep(int32_t milliseconds)
{
    CountPass();
    return UncountedPumpStep(milliseconds);
}
