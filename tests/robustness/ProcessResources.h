// What a running process holds, counted from another process: kernel handles, GDI objects
// and windows, through the platform's own counters where it has them and through its
// tables where it does not.
#pragma once
#include <windows.h>

#include <cstdint>

struct ProcessCounts {
    int32_t Handles;      // kernel handles, from the system's handle table; -1 when unknown
    int32_t GdiObjects;   // used entries of the process's GDI handle table; -1 when unknown
    int32_t Windows;      // top-level and child windows of the process
    // What the platform's own counters answer, and the error they leave (0 for none).
    int32_t GuiGdiObjects;
    int32_t GuiUserObjects;
    uint32_t GuiError;
    int32_t HandleCount;   // GetProcessHandleCount; -1 when it fails
};

// process needs PROCESS_QUERY_INFORMATION and PROCESS_VM_READ.
void CountProcessResources(HANDLE process, DWORD processId, ProcessCounts* counts);
