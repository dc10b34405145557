// The 42 segment bars: their layout and their creation.
#include "window/SegmentBars.h"

#include "window/ProcessDefaults.h"
#include "model/ClockState.h"
#include "window/WindowRecords.h"

enum : DWORD {
    ChildVisible = WS_CHILD | WS_VISIBLE,   // 0x50000000
    Vertical = ChildVisible | SBS_VERT,     // 0x50000001
};

// Left edges of the six digits in dialog units: 120 apart within a pair, 135 between pairs.
const int32_t DigitOrigins[DigitCount + 1] = {0, 20, 140, 275, 395, 530, 650};

// Each digit is a block 95 x 170 from (origin, 15); the six 10 x 10 corners stay empty.
const SegmentPlace SegmentPlaces[SegmentCount + 1] = {
    {0, 0, 0, 0, 0},
    {0, 25, 10, 70, Vertical},     // upper left
    {0, 105, 10, 70, Vertical},    // lower left
    {10, 15, 75, 10, 0},           // top
    {10, 95, 75, 10, 0},           // middle
    {10, 175, 75, 10, 0},          // bottom
    {85, 25, 10, 70, Vertical},    // upper right
    {85, 105, 10, 70, Vertical},   // lower right
};

DWORD ScrollBarStyle(DWORD style, int32_t pixelWidth, int32_t pixelHeight)
{
    if (style == 0)
        style = pixelWidth < pixelHeight ? Vertical : ChildVisible;
    return style | ChildVisible;
}

void AddScrollBar(HWND window, int32_t barId, int32_t x, int32_t y, int32_t width, int32_t height, DWORD style)
{
    const WindowRecord* parent = FindWindowRecord(window);
    if (parent == 0)
        return;
    // The corners are converted, not the size, so adjoining bars meet exactly.
    RECT place = {x, y, x + width, y + height};
    if (parent->Flags & RecordDialogUnits)
        MapDialogRect(window, &place);
    int32_t pixelWidth = place.right - place.left;
    int32_t pixelHeight = place.bottom - place.top;
    style = ScrollBarStyle(style, pixelWidth, pixelHeight);

    HWND bar = CreateWindowExA(0, "SCROLLBAR", "", style, place.left, place.top, pixelWidth, pixelHeight, window,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(barId)), Defaults->Instance, NULL);
    if (bar == 0)
        return;
    SendMessageA(bar, WM_SETFONT, reinterpret_cast<WPARAM>(parent->Font), TRUE);
    uint32_t flags = (parent->Flags & RecordDialogUnits) | RecordChildControl;
    WindowRecord* record = AddWindowRecord(bar, window, flags, KindScrollBar);
    if (record != 0)
        record->Style = style;

    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = 100;
    info.nPage = 10;
    info.nPos = 0;
    SendMessageA(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
}

void AddSegmentBars(HWND window)
{
    for (int32_t digit = 1; digit <= DigitCount; digit++) {
        for (int32_t segment = 1; segment <= SegmentCount; segment++) {
            const SegmentPlace& place = SegmentPlaces[segment];
            AddScrollBar(window, SegmentBarId(digit, segment), DigitOrigins[digit] + place.X, place.Y, place.Width,
                         place.Height, place.Style);
        }
    }
}
