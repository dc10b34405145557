// What a running process holds, counted from another process.
#include "tests/robustness/ProcessResources.h"

#include <winternl.h>

#include <cstdlib>
#include <cstring>

typedef NTSTATUS(WINAPI* QuerySystemInformation)(ULONG, PVOID, ULONG, PULONG);
typedef NTSTATUS(WINAPI* QueryProcessInformation)(HANDLE, ULONG, PVOID, ULONG, PULONG);

enum : ULONG { SystemHandleInformationClass = 16, ProcessBasicInformationClass = 0 };
enum : uint32_t { StatusInfoLengthMismatch = 0xC0000004u };
enum { GdiTableEntries = 0x10000, PebGdiTableOffset = 0x94 };   // GdiSharedHandleTable in a 32-bit PEB

struct SystemHandleEntry {
    USHORT ProcessId;
    USHORT CreatorBackTraceIndex;
    UCHAR ObjectType;
    UCHAR Attributes;
    USHORT Handle;
    PVOID Object;
    ACCESS_MASK Access;
};

// Entries is declared with one element, but Count of them follow in the same buffer, so this
// struct is only ever laid over a larger allocation.
struct SystemHandles {
    ULONG Count;
    SystemHandleEntry Entries[1];
};

// One entry of the GDI handle table as the platform lays it out: 24 bytes, type 0 when free.
#pragma pack(push, 4)
struct GdiTableEntry {
    UINT64 Object;
    ULONG Owner;
    USHORT Unique;
    UCHAR Type;
    UCHAR Flags;
    UINT64 UserPointer;
};
#pragma pack(pop)

// Static because 65536 entries of 24 bytes take 1,572,864 bytes, more than a default thread stack
// holds. Each GDI count overwrites it, so two counts must not run at once.
static GdiTableEntry GdiTable[GdiTableEntries];

static FARPROC NtdllProcedure(const char* name)
{
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), name);
}

// Takes a snapshot of the whole system's handle table and counts the entries that carry processId.
static int32_t CountHandles(DWORD processId)
{
    QuerySystemInformation query =
        reinterpret_cast<QuerySystemInformation>(reinterpret_cast<void*>(NtdllProcedure("NtQuerySystemInformation")));
    if (query == 0)
        return -1;
    // The table's size is not known beforehand and changes between calls, so the buffer doubles
    // from 64 KB up to 64 MB, eleven tries at most, until the snapshot fits.
    for (ULONG size = 1 << 16; size <= (1u << 26); size *= 2) {
        SystemHandles* handles = static_cast<SystemHandles*>(std::malloc(size));
        if (handles == 0)
            return -1;
        ULONG needed = 0;
        NTSTATUS status = query(SystemHandleInformationClass, handles, size, &needed);
        if (status == 0) {
            int32_t count = 0;
            for (ULONG index = 0; index < handles->Count; index++)
                count += handles->Entries[index].ProcessId == processId;
            std::free(handles);
            return count;
        }
        std::free(handles);
        // Only a buffer that is too small is worth another try. The cast is needed because
        // NTSTATUS is signed and the constant is not.
        if (static_cast<uint32_t>(status) != StatusInfoLengthMismatch)
            return -1;
    }
    return -1;
}

// Follows the process's PEB to the address of its GDI table, copies the table here and counts the
// entries in use.
static int32_t CountGdiObjects(HANDLE process)
{
    QueryProcessInformation query =
        reinterpret_cast<QueryProcessInformation>(reinterpret_cast<void*>(NtdllProcedure("NtQueryInformationProcess")));
    PROCESS_BASIC_INFORMATION basic;
    ULONG length = 0;
    if (query == 0 || query(process, ProcessBasicInformationClass, &basic, sizeof basic, &length) != 0)
        return -1;
    // Four bytes wide, as a pointer in a 32-bit PEB is.
    DWORD table = 0;
    SIZE_T read = 0;
    if (!ReadProcessMemory(process, static_cast<char*>(static_cast<void*>(basic.PebBaseAddress)) + PebGdiTableOffset,
                           &table, sizeof table, &read) ||
        table == 0)
        return -1;
    // A partial copy gives -1, since counting it would mix in entries left from an earlier call.
    if (!ReadProcessMemory(process, reinterpret_cast<void*>(static_cast<uintptr_t>(table)), GdiTable, sizeof GdiTable,
                           &read) ||
        read != sizeof GdiTable)
        return -1;
    int32_t used = 0;
    for (const GdiTableEntry& entry : GdiTable)
        used += entry.Type != 0;
    return used;
}

struct WindowCount {
    DWORD ProcessId;
    int32_t Count;
};

// EnumChildWindows also visits the children of children, so this callback need not recurse.
static BOOL CALLBACK CountChild(HWND, LPARAM parameter)
{
    reinterpret_cast<WindowCount*>(parameter)->Count++;
    return TRUE;
}

// A top-level window with 3 descendants adds 4: itself here, the rest through CountChild, which
// shares the same WindowCount.
static BOOL CALLBACK CountTopLevel(HWND window, LPARAM parameter)
{
    WindowCount* count = reinterpret_cast<WindowCount*>(parameter);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == count->ProcessId) {
        count->Count++;
        EnumChildWindows(window, CountChild, parameter);
    }
    return TRUE;
}

void CountProcessResources(HANDLE process, DWORD processId, ProcessCounts* counts)
{
    std::memset(counts, 0, sizeof *counts);
    counts->Handles = CountHandles(processId);
    counts->GdiObjects = CountGdiObjects(process);
    WindowCount windows = {processId, 0};
    EnumWindows(CountTopLevel, reinterpret_cast<LPARAM>(&windows));
    counts->Windows = windows.Count;
    // GetGuiResources returns 0 both for no objects and for failure; clearing the error first
    // keeps an older one from passing for its own.
    SetLastError(0);
    counts->GuiGdiObjects = static_cast<int32_t>(GetGuiResources(process, GR_GDIOBJECTS));
    counts->GuiUserObjects = static_cast<int32_t>(GetGuiResources(process, GR_USEROBJECTS));
    // Read before GetProcessHandleCount, which could replace the error.
    counts->GuiError = GetLastError();
    DWORD handleCount = 0;
    counts->HandleCount = GetProcessHandleCount(process, &handleCount) ? static_cast<int32_t>(handleCount) : -1;
}
