// The fault watch's event hook, a DLL that the platform loads into the watched process: it
// runs inside the thread that creates, shows or destroys a window, before that call returns,
// so it reads the class of even a window that lives only for a moment (one read later from
// the watch's own process finds such a window gone, and its class empty).
#include "tests/faults/WindowEventHook.h"

#include <cstdio>
#include <cstring>

static HookedWindows* Block = 0;
static LONG Opened = 0;

static HookedWindows* OpenBlock()
{
    if (InterlockedExchange(&Opened, 1) == 0) {
        char name[64];
        std::snprintf(name, sizeof name, HookedWindowsNameFormat, GetCurrentProcessId());
        HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name);
        if (mapping != 0)
            Block = static_cast<HookedWindows*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(HookedWindows)));
    }
    return Block;
}

static HookedWindow* EntryOf(HookedWindows* block, HWND window)
{
    LONG count = HookedEntryCount(block);
    for (LONG index = 0; index < count; index++)
        if (block->Entries[index].Window == window)
            return &block->Entries[index];
    LONG claimed = InterlockedIncrement(&block->Count) - 1;
    if (claimed >= HookedWindowCapacity) {
        InterlockedIncrement(&block->Dropped);
        return 0;
    }
    HookedWindow* entry = &block->Entries[claimed];
    GetClassNameA(window, entry->ClassName, sizeof entry->ClassName);
    entry->Window = window;
    return entry;
}

// Exported under its own name, WindowEventProcedureName, which the watch asks the DLL for.
extern "C" __declspec(dllexport) void CALLBACK WindowEventSeen(HWINEVENTHOOK, DWORD, HWND, LONG, LONG, DWORD, DWORD);

void CALLBACK WindowEventSeen(HWINEVENTHOOK, DWORD event, HWND window, LONG objectId, LONG, DWORD, DWORD)
{
    HookedWindows* block = OpenBlock();
    if (block == 0 || window == 0 || objectId != OBJID_WINDOW)
        return;
    HookedWindow* entry = EntryOf(block, window);
    if (entry == 0)
        return;
    if (event == EVENT_OBJECT_CREATE)
        entry->Created = 1;
    if (event == EVENT_OBJECT_SHOW)
        entry->Shown = 1;
    if (event == EVENT_OBJECT_DESTROY)
        entry->Destroyed = 1;
}
