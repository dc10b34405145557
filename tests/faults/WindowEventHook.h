// What the fault watch's event hook, run inside the watched process, writes for the watch:
// every window the process creates, shows or destroys, with its class read at that moment.
#pragma once
#include <windows.h>

#include <cstdint>

enum { HookedWindowCapacity = 256, HookedClassLength = 64 };

struct HookedWindow {
    HWND Window;
    char ClassName[HookedClassLength];   // read inside the event, while the window exists
    LONG Created;
    LONG Shown;
    LONG Destroyed;
};

// The shared block, named after the watched process: "QuorvaleFaultWatch.PID".
struct HookedWindows {
    volatile LONG Count;     // entries claimed; an entry's fields follow its claim
    volatile LONG Dropped;   // events that found the block full
    HookedWindow Entries[HookedWindowCapacity];
};

// The entries written so far.
inline LONG HookedEntryCount(const HookedWindows* block)
{
    LONG count = block->Count;
    LONG capacity = HookedWindowCapacity;
    return count < capacity ? count : capacity;
}

#define HookedWindowsNameFormat "QuorvaleFaultWatch.%lu"
#define WindowEventProcedureName "WindowEventSeen"
