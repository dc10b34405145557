// The 42 bars of the bare programs: the clock's layout and control identifiers, created
// plainly in a dialog.
#include "bench/BareBarLayout.h"

// Left edges of the digits, and each segment's place in its digit, in dialog units.
static const int32_t DigitOrigins[BareDigits] = {20, 140, 275, 395, 530, 650};
static const int32_t SegmentPlaces[BareSegments][4] = {
    {0, 25, 10, 70},   {0, 105, 10, 70}, {10, 15, 75, 10},  {10, 95, 75, 10},
    {10, 175, 75, 10}, {85, 25, 10, 70}, {85, 105, 10, 70},
};

// Segments upper left, lower left, top, middle, bottom, upper right, lower right.
static const int32_t Glyphs[10][BareSegments] = {
    {1, 1, 1, 0, 1, 1, 1}, {0, 0, 0, 0, 0, 1, 1}, {0, 1, 1, 1, 1, 1, 0}, {0, 0, 1, 1, 1, 1, 1}, {1, 0, 0, 1, 0, 1, 1},
    {1, 0, 1, 1, 1, 0, 1}, {1, 1, 1, 1, 1, 0, 1}, {0, 0, 1, 0, 0, 1, 1}, {1, 1, 1, 1, 1, 1, 1}, {1, 0, 1, 1, 1, 1, 1},
};

enum { LitPage = 5, DarkPage = 1, TopLevel = 5 };

int32_t BareLit[BareBarCount];
static HWND Bars[BareBarCount];
static int32_t Level[BareBarCount];
static int32_t Direction[BareBarCount];

int32_t BareBarId(int32_t bar)
{
    return 1000 + 10 * (bar / BareSegments + 1) + bar % BareSegments + 1;
}

void AddBareBars(HWND dialog, HWND* bars)
{
    for (int32_t bar = 0; bar < BareBarCount; bar++) {
        int32_t origin = DigitOrigins[bar / BareSegments];
        const int32_t* place = SegmentPlaces[bar % BareSegments];
        RECT area = {origin + place[0], place[1], origin + place[0] + place[2], place[1] + place[3]};
        MapDialogRect(dialog, &area);
        DWORD style = WS_CHILD | WS_VISIBLE | (place[2] < place[3] ? SBS_VERT : SBS_HORZ);
        bars[bar] = CreateWindowExA(
            0, "SCROLLBAR", "", style, area.left, area.top, area.right - area.left, area.bottom - area.top, dialog,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(BareBarId(bar))), GetModuleHandleA(NULL), NULL);
        SCROLLINFO info = {};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMax = 10;
        info.nPage = 1;
        info.nPos = 1;
        SendMessageA(bars[bar], SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
    }
}

void LightBareBars()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    const int32_t values[BareDigits] = {now.wHour / 10,   now.wHour % 10,   now.wMinute / 10,
                                        now.wMinute % 10, now.wSecond / 10, now.wSecond % 10};
    for (int32_t bar = 0; bar < BareBarCount; bar++)
        BareLit[bar] = Glyphs[values[bar / BareSegments]][bar % BareSegments];
}

void StartBareBars(HWND dialog)
{
    AddBareBars(dialog, Bars);
    for (int32_t bar = 0; bar < BareBarCount; bar++) {
        Level[bar] = 1 + bar % 4;
        Direction[bar] = 1;
    }
    LightBareBars();
    ShowWindow(dialog, SW_SHOW);
    UpdateWindow(dialog);
}

static void SendScrollInfo(HWND bar, UINT mask, int32_t page, int32_t position)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = mask;
    info.nPage = static_cast<UINT>(page);
    info.nPos = position;
    SendMessageA(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
}

int32_t SendBareRequests(HWND dialog, int32_t lookUp)
{
    int32_t requests = 0;
    for (int32_t bar = 0; bar < BareBarCount; bar++) {
        HWND window = lookUp ? GetDlgItem(dialog, BareBarId(bar)) : Bars[bar];
        if (!BareLit[bar]) {
            SendScrollInfo(window, SIF_PAGE, DarkPage, 0);
            requests += 1;
            continue;
        }
        Level[bar] += Direction[bar];
        if (Level[bar] == TopLevel || Level[bar] == 0)
            Direction[bar] = -Direction[bar];
        SendScrollInfo(window, SIF_PAGE, LitPage, 0);
        if (lookUp)
            window = GetDlgItem(dialog, BareBarId(bar));
        SendScrollInfo(window, SIF_POS, 0, Level[bar]);
        requests += 2;
    }
    return requests;
}
