// The counters a program under measurement keeps for the benchmark's observer. Without an
// observer's block they count nothing and cost one test per call.
#include "bench/BenchCounters.h"

const char BenchCountersName[] = "QuorvaleBenchCounters";

static BenchCounters* Counters = 0;
static int32_t Marked = 0;

void MarkFirstPaint()
{
    if (Marked)
        return;
    Marked = 1;
    // The moment is taken before the block is opened, so opening it is not counted.
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, BenchCountersName);
    if (mapping == 0)
        return;
    Counters = static_cast<BenchCounters*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(BenchCounters)));
    if (Counters == 0)
        return;
    Counters->FirstPaintTime = now.QuadPart;
    MemoryBarrier();
    Counters->Painted = 1;
}

void CountPass()
{
    if (!Marked)
        MarkFirstPaint();
    if (Counters != 0)
        InterlockedIncrement(&Counters->Passes);
}
