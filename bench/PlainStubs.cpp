// Empty stand-ins for the bare dialog that is built only to have its size set against the
// exe's: no counters and no platform services beyond the dialog.
#include "bench/BareServices.h"
#include "bench/BenchCounters.h"

const char BenchCountersName[] = "";

void MarkFirstPaint()
{
}

void CountPass()
{
}

void StartRequestedServices(const char*)
{
}
