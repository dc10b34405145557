// The storage of the process-wide defaults, from the process heap.
#include "window/ProcessDefaults.h"

ProcessDefaults* ObtainDefaultsStorage()
{
    return static_cast<ProcessDefaults*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(ProcessDefaults)));
}

void ReleaseDefaultsStorage(ProcessDefaults* storage)
{
    if (storage != 0)
        HeapFree(GetProcessHeap(), 0, storage);
}
