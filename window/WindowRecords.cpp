// The window layer's records, in a fixed table: the clock window and its 42 bars fit
// with room to spare, and adding a record never allocates.
#include "window/WindowRecords.h"

#include <cstring>

enum { RecordCapacity = 128 };

static WindowRecord Records[RecordCapacity];   // a free slot has Window 0

WindowRecord* FindWindowRecord(HWND window)
{
    if (window == 0)
        return 0;
    for (int32_t index = 0; index < RecordCapacity; index++)
        if (Records[index].Window == window)
            return &Records[index];
    return 0;
}

WindowRecord* AddWindowRecord(HWND window, HWND parent, uint32_t flags, int32_t kind)
{
    if (window == 0 || FindWindowRecord(window) != 0)
        return 0;
    for (int32_t index = 0; index < RecordCapacity; index++) {
        WindowRecord* record = &Records[index];
        if (record->Window == 0) {
            std::memset(record, 0, sizeof *record);
            record->Window = window;
            record->Parent = parent;
            record->Flags = flags;
            record->Kind = kind;
            return record;
        }
    }
    return 0;
}

void ReleaseWindowRecords(HWND window)
{
    if (window == 0)
        return;
    for (int32_t index = 0; index < RecordCapacity; index++) {
        WindowRecord* record = &Records[index];
        bool ownChild = record->Parent == window && (record->Flags & RecordChildControl) != 0;
        if (record->Window == window || ownChild)
            std::memset(record, 0, sizeof *record);
    }
}

int32_t WindowRecordCount()
{
    int32_t count = 0;
    for (int32_t index = 0; index < RecordCapacity; index++)
        if (Records[index].Window != 0)
            count++;
    return count;
}
