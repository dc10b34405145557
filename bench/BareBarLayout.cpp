// The bare programs' 42 bars: the clock's own layout and glyphs, created plainly and sent its requests.
#include "bench/BareBarLayout.h"

#include "model/ClockState.h"
#include "tests/support/ExpectedGlyphs.h"
#include "window/SegmentBars.h"

// Lays out one scroll bar per digit segment and replays a pass of requests against them.
// StartBareBars must run first: it creates the bars, gives each its sweep state and lights the
// current time. SendBareRequests then works from that stored time, advancing the sweep of the lit
// bars, until LightBareBars refreshes it. The tables that link these steps are indexed from 1, so
// row and column 0 stay unused.
enum { LitPage = 5, DarkPage = 1, TopLevel = 5 };

// Kept apart from the clock for the floor: handles kept in place of GetDlgItem, no window records or font.
static HWND Bars[DigitCount + 1][SegmentCount + 1];
static int32_t Lit[DigitCount + 1][SegmentCount + 1];
static int32_t Level[DigitCount + 1][SegmentCount + 1];
static int32_t Direction[DigitCount + 1][SegmentCount + 1];

static void SendScrollInfo(HWND bar, UINT mask, int32_t page, int32_t position)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    // The mask decides which field the bar takes, so callers pass 0 for the one they leave out.
    info.fMask = mask;
    info.nPage = static_cast<UINT>(page);
    info.nPos = position;
    SendMessageA(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
}

static void AddBareBar(HWND dialog, int32_t digit, int32_t segment)
{
    const SegmentPlace& place = SegmentPlaces[segment];
    int32_t x = DigitOrigins[digit] + place.X;
    RECT area = {x, place.Y, x + place.Width, place.Y + place.Height};
    // Turns dialog units into pixels; the style below is chosen from the pixel size, so this comes
    // first.
    MapDialogRect(dialog, &area);
    int32_t width = area.right - area.left;
    int32_t height = area.bottom - area.top;
    DWORD style = ScrollBarStyle(place.Style, width, height);
    HMENU barId = reinterpret_cast<HMENU>(static_cast<INT_PTR>(SegmentBarId(digit, segment)));
    HWND bar = CreateWindowExA(0, "SCROLLBAR", "", style, area.left, area.top, width, height, dialog, barId,
                               GetModuleHandleA(NULL), NULL);
    Bars[digit][segment] = bar;
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMax = 10;
    info.nPage = DarkPage;
    info.nPos = 1;
    SendMessageA(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
}

void StartBareBars(HWND dialog)
{
    int32_t bar = 0;
    for (int32_t digit = 1; digit <= DigitCount; digit++) {
        for (int32_t segment = 1; segment <= SegmentCount; segment++, bar++) {
            AddBareBar(dialog, digit, segment);
            // The count runs on across digits: the first bar of digit 2 is bar 7 and starts at 1 +
            // 7 % 4 = 4.
            Level[digit][segment] = 1 + bar % 4;
            Direction[digit][segment] = 1;
        }
    }
    LightBareBars();
    ShowWindow(dialog, SW_SHOW);
    UpdateWindow(dialog);
}

void LightBareBars()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    // The leading 0 fills the unused index; 09:05:37 gives 0, 9, 0, 5, 3, 7.
    const int32_t values[DigitCount + 1] = {
        0, now.wHour / 10, now.wHour % 10, now.wMinute / 10, now.wMinute % 10, now.wSecond / 10, now.wSecond % 10};
    for (int32_t digit = 1; digit <= DigitCount; digit++) {
        for (int32_t segment = 1; segment <= SegmentCount; segment++)
            Lit[digit][segment] = ExpectedSegment(values[digit], segment);
    }
}

static HWND BareBar(HWND dialog, int32_t lookUp, int32_t digit, int32_t segment)
{
    return lookUp ? GetDlgItem(dialog, SegmentBarId(digit, segment)) : Bars[digit][segment];
}

int32_t SendBareRequests(HWND dialog, int32_t lookUp)
{
    int32_t requests = 0;
    for (int32_t digit = 1; digit <= DigitCount; digit++) {
        for (int32_t segment = 1; segment <= SegmentCount; segment++) {
            // A dark bar keeps its level and direction, so its sweep resumes there once it is lit
            // again.
            if (!Lit[digit][segment]) {
                SendScrollInfo(BareBar(dialog, lookUp, digit, segment), SIF_PAGE, DarkPage, 0);
                requests += 1;
                continue;
            }
            int32_t& level = Level[digit][segment];
            level += Direction[digit][segment];
            // Turning at both ends keeps the level within 0..5: a bar at 4 going up sends 5, then
            // 4, down to 0, then 1.
            if (level == TopLevel || level == 0)
                Direction[digit][segment] = -Direction[digit][segment];
            SendScrollInfo(BareBar(dialog, lookUp, digit, segment), SIF_PAGE, LitPage, 0);
            // The handle is fetched again, so with lookUp a lit bar costs two searches.
            SendScrollInfo(BareBar(dialog, lookUp, digit, segment), SIF_POS, 0, level);
            requests += 2;
        }
    }
    return requests;
}
