// The window layer's record of each window it creates, found by window handle.
#pragma once
#include <windows.h>

#include <cstdint>

typedef int32_t (*WindowHandler)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

enum RecordFlag {
    RecordDialogUnits = 1,    // coordinates are dialog units
    RecordDialog = 2,         // the record belongs to a dialog
    RecordShown = 4,          // ShowModeless has shown the window
    RecordChildControl = 8,   // the record belongs to a child control
};

enum RecordKind { KindDialog = 1, KindScrollBar = 2 };

struct WindowRecord {
    HWND Window;
    HWND Parent;
    uint32_t Flags;
    int32_t Kind;
    DWORD Style;
    int32_t ShowCommand;
    HFONT Font;
    WindowHandler Handler;   // 0: none
};

// Adds a zeroed record for window; returns 0 when the table is full or window already has one.
WindowRecord* AddWindowRecord(HWND window, HWND parent, uint32_t flags, int32_t kind);
WindowRecord* FindWindowRecord(HWND window);
// Releases the record of window and the records of its child controls.
void ReleaseWindowRecords(HWND window);
int32_t WindowRecordCount();
