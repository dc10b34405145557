// The requests that set what a segment bar shows.
#include "window/SegmentDisplay.h"

#include <windows.h>

#include "model/ClockState.h"
#include "model/StartLevels.h"
#include "window/ClockWindow.h"

// The bar is looked up on every request; no handle is kept between requests.
static void SendScrollInfo(int32_t barId, SCROLLINFO* info)
{
    info->cbSize = sizeof *info;
    SendMessageA(GetDlgItem(ClockWindow, barId), SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(info));
}

void SetBarRange(int32_t barId, int32_t minimum, int32_t maximum)
{
    SCROLLINFO info = {};
    info.fMask = SIF_RANGE;
    info.nMin = minimum;
    info.nMax = maximum;
    SendScrollInfo(barId, &info);
}

void SetBarPage(int32_t barId, int32_t page)
{
    SCROLLINFO info = {};
    info.fMask = SIF_PAGE;
    info.nPage = static_cast<UINT>(page);
    SendScrollInfo(barId, &info);
}

void SetBarPos(int32_t barId, int32_t position)
{
    SCROLLINFO info = {};
    info.fMask = SIF_POS;
    info.nPos = position;
    SendScrollInfo(barId, &info);
}

void InitSegmentBars()
{
    // The creation page of 10 is still in force when the position is set, so every bar
    // starts at position 1 whatever level was drawn; the level shows once the segment is lit.
    for (int32_t digit = 1; digit <= DigitCount; digit++) {
        for (int32_t segment = 1; segment <= SegmentCount; segment++) {
            int32_t barId = SegmentBarId(digit, segment);
            SetBarRange(barId, 0, 10);
            SweepLevel[digit][segment] = DrawStartLevel();
            SetBarPos(barId, SweepLevel[digit][segment]);
            SetBarPage(barId, 1);
        }
    }
}
