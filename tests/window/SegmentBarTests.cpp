// The 42 segment bars (window/SegmentBars.cpp, their layout and creation, and
// window/SegmentDisplay.cpp, the requests) against the real scroll-bar control: where they lie,
// how they are made, what the requests leave in them, and what becomes of their notifications.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/MainLoop.h"
#include "model/ClockState.h"
#include "model/RandomGenerator.h"
#include "model/TimeSampling.h"
#include "tests/support/ExpectedBars.h"
#include "tests/support/ExpectedGlyphs.h"
#include "tests/support/ExpectedStartLevels.h"
#include "tests/support/ScriptedClock.h"
#include "tests/window/WindowTestSupport.h"
#include "window/ClockWindow.h"
#include "window/DialogLayer.h"
#include "window/SegmentBars.h"
#include "window/SegmentDisplay.h"
#include "window/WindowRecords.h"

namespace {

// One expected bar in absolute dialog units, with the digit's left edge already added to X. Style
// is the complete window style, compared bit for bit with what the created window reports.
struct BarPlace {
    int32_t Id;
    int32_t X, Y, Width, Height;   // dialog units
    DWORD Style;
};

// The 42 bars in the order of their creation, digit by digit and segment by segment, with the
// ids, places and styles of tests/support/ExpectedBars.h.
std::vector<BarPlace> ExpectedBarPlaces()
{
    std::vector<BarPlace> places;
    // Digits and segments count from 1, as the lookup tables do. The nesting fixes the list's
    // order: seven segments of digit 1, then seven of digit 2, and so on. The creation-order test
    // walks the real windows against exactly this order.
    for (int32_t digit = 1; digit <= ExpectedDigits; digit++)
        for (int32_t segment = 1; segment <= ExpectedSegments; segment++) {
            const ExpectedPlace& place = ExpectedSegmentPlace[segment];
            // The segment table's X is relative to its digit, so the digit's left edge is added.
            // Y, width, height and style are the same for every digit and are taken over as they
            // stand.
            places.push_back({ExpectedBarId(digit, segment), ExpectedDigitLeft[digit] + place.X, place.Y, place.Width,
                              place.Height, place.Style});
        }
    return places;
}

// Built once and then only read. Its index is also the index of the 42-element arrays of
// rectangles and scroll states below, so entry n there belongs to bar n here.
const std::vector<BarPlace> BarPlaces = ExpectedBarPlaces();

// Ids next to the bars' that name no bar: segments 0 and 8 of a digit, digits 0 and 7, the base.
const int32_t MissingIds[] = {ExpectedBarId(1, 0), ExpectedBarId(1, 8), ExpectedBarId(7, 0), ExpectedBarIdBase,
                              ExpectedBarId(2, 0), ExpectedBarId(6, 8), ExpectedBarId(7, 1)};

// The scroll state as the platform reports it, with every field first filled with a sentinel.
SCROLLINFO ReadScrollInfo(HWND bar)
{
    SCROLLINFO info;
    // The fill has to come before cbSize and fMask are set, or it would overwrite them. A field
    // that the control leaves alone then shows as 0xEEEEEEEE, which is -286331154 in a signed
    // field, and not as a plausible zero.
    std::memset(&info, 0xEE, sizeof info);
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    // GetLastError keeps an old value when a call fails without setting one. The marker,
    // 3735928559 in decimal, lets the failure message tell that case from a real error code.
    SetLastError(0xDEADBEEF);
    BOOL read = GetScrollInfo(bar, SB_CTL, &info);
    // A non-fatal check, because the ASSERT macros need a function returning void. After a failure
    // the caller still gets the structure, with its sentinels, and its own comparison fails as
    // well.
    EXPECT_TRUE(read) << "GetScrollInfo failed; last error " << GetLastError() << " (3735928559: not set)";
    return info;
}

// Gives the four values in one short form for failure messages, for example "0..10 page 1 pos 1"
// for a bar of the newly built clock.
std::string ScrollText(const SCROLLINFO& info)
{
    return std::to_string(info.nMin) + ".." + std::to_string(info.nMax) + " page " + std::to_string(info.nPage) +
           " pos " + std::to_string(info.nPos);
}

void ExpectScrollState(HWND bar, int32_t minimum, int32_t maximum, UINT page, int32_t position, int32_t id)
{
    // The four values are compared in a single expectation, so a wrong bar gives one message with
    // its whole state and not up to four separate ones.
    SCROLLINFO info = ReadScrollInfo(bar);
    EXPECT_TRUE(info.nMin == minimum && info.nMax == maximum && info.nPage == page && info.nPos == position)
        << "bar " << id << ": expected " << minimum << ".." << maximum << " page " << page << " pos " << position
        << ", got " << ScrollText(info);
}

// Common start of the tests on the real clock window. They call ResetWindowLayer first, so that
// windows, records and levels of an earlier test do not carry over. A failed ASSERT_TRUE leaves
// this helper and not the calling test.
void BuildClock()
{
    BuildClockWindow(0);
    ASSERT_TRUE(IsWindow(ClockWindow));
    FlushMessages(50);
}

// ---- BarLayout -------------------------------------------------------------------------

int32_t ChildCount = 0;
// Counts into ChildCount, which the caller must set to zero before each enumeration. TRUE asks
// EnumChildWindows to go on; FALSE would end the count at the first child.
BOOL CALLBACK CountChild(HWND, LPARAM)
{
    ChildCount++;
    return TRUE;
}

// The three checks complete each other: the expected ids exist, the neighbouring ids do not, and
// the total is 42. A second bar with a valid id would escape GetDlgItem, which returns a single
// match, but it would raise the total.
TEST(BarLayout, ExactlyTheFortyTwoIdentifiers)
{
    ResetWindowLayer();
    BuildClock();
    for (const BarPlace& place : BarPlaces) {
        HWND bar = GetDlgItem(ClockWindow, place.Id);
        ASSERT_TRUE(bar != 0) << "no bar " << place.Id;
        char name[32] = "";
        GetClassNameA(bar, name, sizeof name);
        EXPECT_STREQ("ScrollBar", name) << place.Id;
        EXPECT_EQ(ClockWindow, GetParent(bar));
    }
    for (int32_t id : MissingIds)
        EXPECT_TRUE(GetDlgItem(ClockWindow, id) == 0) << "a window with identifier " << id;
    ChildCount = 0;
    // EnumChildWindows also visits children of children, so the total rules out windows nested
    // inside a bar too.
    EnumChildWindows(ClockWindow, CountChild, 0);
    EXPECT_EQ(42, ChildCount);
    // A new child goes below its siblings, so the chain from GW_CHILD is the creation order.
    HWND bar = GetWindow(ClockWindow, GW_CHILD);
    for (const BarPlace& place : BarPlaces) {
        ASSERT_TRUE(bar != 0);
        // The sibling chain and the expected list advance together. One bar created too early
        // therefore shows up as a mismatch at its own place and at those it displaced.
        EXPECT_EQ(place.Id, GetDlgCtrlID(bar)) << "created out of order";
        bar = GetWindow(bar, GW_HWNDNEXT);
    }
}

TEST(BarLayout, StylesTextAndRecords)
{
    ResetWindowLayer();
    BuildClock();
    for (const BarPlace& place : BarPlaces) {
        SCOPED_TRACE(testing::Message() << "bar " << place.Id);
        HWND bar = GetDlgItem(ClockWindow, place.Id);
        ASSERT_TRUE(bar != 0);
        EXPECT_EQ(place.Style, static_cast<DWORD>(GetWindowLongA(bar, GWL_STYLE)));
        EXPECT_EQ(0, GetWindowLongA(bar, GWL_EXSTYLE));
        // GWL_HINSTANCE and the cast of a handle to LONG tie this check to a 32-bit build; 64-bit
        // Windows headers do not define that constant.
        EXPECT_EQ(reinterpret_cast<LONG>(GetModuleHandleA(NULL)), GetWindowLongA(bar, GWL_HINSTANCE));
        // GetWindowTextA returns 0 both for an empty text and for a failure. Starting from a
        // non-empty buffer shows that the call really wrote the empty string.
        char text[16] = "sentinel";
        EXPECT_EQ(0, GetWindowTextA(bar, text, sizeof text));
        EXPECT_STREQ("", text);
        const WindowRecord* record = FindWindowRecord(bar);
        ASSERT_TRUE(record != 0);
        EXPECT_EQ(ClockWindow, record->Parent);
        EXPECT_EQ(KindScrollBar, record->Kind);
        // Equality, not a bit test: a further flag in the record would fail here as well.
        EXPECT_EQ(static_cast<uint32_t>(RecordDialogUnits | RecordChildControl), record->Flags);
        EXPECT_EQ(place.Style, record->Style);
        // With no handler of its own, a bar leaves its notifications to the window's handler.
        // ABarsOwnHandlerTakesItsNotification shows the other case.
        EXPECT_TRUE(record->Handler == 0);
    }
}

TEST(BarLayout, PixelPlacesComeFromTheDialogUnitCorners)
{
    ResetWindowLayer();
    BuildClock();
    for (const BarPlace& place : BarPlaces) {
        HWND bar = GetDlgItem(ClockWindow, place.Id);
        ASSERT_TRUE(bar != 0);
        // The expectation is computed in the same dialog whose bar is measured, so it follows the
        // font actually in use and holds for any size of dialog unit.
        RECT expected = DialogRectToPixels(ClockWindow, place.X, place.Y, place.Width, place.Height);
        RECT actual = ChildRectInParent(bar);
        EXPECT_TRUE(EqualRect(&expected, &actual))
            << "bar " << place.Id << ": expected " << RectText(expected) << ", got " << RectText(actual);
    }
}

TEST(BarLayout, InsideTheClientAreaAndNoTwoOverlap)
{
    ResetWindowLayer();
    BuildClock();
    RECT client;
    GetClientRect(ClockWindow, &client);
    RECT rects[42];
    // The loops below index up to 41 in both the list and the fixed array, so a list of another
    // length must end the test before they run.
    ASSERT_EQ(42u, BarPlaces.size());
    for (int32_t index = 0; index < 42; index++) {
        rects[index] = ChildRectInParent(GetDlgItem(ClockWindow, BarPlaces[index].Id));
        RECT inside;
        IntersectRect(&inside, &rects[index], &client);
        // The intersection with the client area equals the bar only when no part of the bar sticks
        // out; a clipped bar gives a smaller or an empty rectangle.
        EXPECT_TRUE(EqualRect(&inside, &rects[index])) << BarPlaces[index].Id << " leaves the client area";
    }
    for (int32_t first = 0; first < 42; first++) {
        // Starting after the first index compares each pair once, 42 * 41 / 2 = 861 pairs, and
        // keeps a bar from being compared with itself.
        for (int32_t second = first + 1; second < 42; second++) {
            RECT common;
            // IntersectRect returns FALSE for rectangles that merely share an edge, so bars may
            // touch. A single common pixel is enough to fail.
            EXPECT_FALSE(IntersectRect(&common, &rects[first], &rects[second]))
                << BarPlaces[first].Id << " " << RectText(rects[first]) << " overlaps " << BarPlaces[second].Id << " "
                << RectText(rects[second]);
        }
    }
}

// Where a horizontal and a vertical bar of a digit meet, a square as wide as the upright bars
// and as tall as the lying ones stays empty: at the left and the right edge of the top, the
// middle and the bottom segment (tests/support/ExpectedBars.h).
TEST(BarLayout, EachDigitLeavesItsSixCornersEmpty)
{
    ResetWindowLayer();
    BuildClock();
    const int32_t lyingSegments[3] = {3, 4, 5};   // top, middle, bottom
    const int32_t uprightSegments[2] = {1, 6};    // upper left, upper right
    for (int32_t digit = 1; digit <= ExpectedDigits; digit++) {
        SCOPED_TRACE(testing::Message() << "digit " << digit);
        int32_t left = ExpectedDigitLeft[digit];
        for (int32_t lying : lyingSegments) {
            const ExpectedPlace& across = ExpectedSegmentPlace[lying];
            for (int32_t upright : uprightSegments) {
                const ExpectedPlace& side = ExpectedSegmentPlace[upright];
                // The corner takes its x from the upright bar and its y from the lying one. Three
                // lying and two upright segments give the six corners of a digit, 36 for the whole
                // clock.
                POINT corner = {left + side.X, across.Y};
                RECT square = DialogRectToPixels(ClockWindow, corner.x, corner.y, side.Width, across.Height);
                // Bars of the other digits are checked too, since a neighbour reaching over would
                // fill the corner just as well as one of the digit's own.
                for (const BarPlace& place : BarPlaces) {
                    RECT bar = ChildRectInParent(GetDlgItem(ClockWindow, place.Id));
                    RECT common;
                    EXPECT_FALSE(IntersectRect(&common, &bar, &square))
                        << "bar " << place.Id << " covers the corner at (" << corner.x << "," << corner.y << ")";
                }
                POINT centre = {(square.left + square.right) / 2, (square.top + square.bottom) / 2};
                // The same gap seen through the platform's hit test. ChildWindowFromPointEx
                // returns the parent itself for a point in its client area that no child covers;
                // CWP_ALL makes it consider hidden and disabled children as well.
                EXPECT_EQ(ClockWindow, ChildWindowFromPointEx(ClockWindow, centre, CWP_ALL));
            }
        }
    }
}

// ---- FreshBar --------------------------------------------------------------------------

enum { PixelSquare = -1 };

// A bar to create in an otherwise empty dialog. Place and size are in dialog units, and a Style of
// 0 leaves the direction to the layer. ResultingStyle is the full style the window must report
// afterwards.
struct FreshBarCase {
    const char* Name;
    int32_t X, Y, Width, Height;
    DWORD Style;
    DWORD ResultingStyle;
};

const FreshBarCase FreshBarCases[] = {
    {"default, narrower than tall", 10, 10, 10, 70, 0, ExpectedVerticalBarStyle},
    {"default, wider than tall", 30, 10, 75, 10, 0, ExpectedHorizontalBarStyle},
    // The pixels decide, not the dialog units. The square depends on the font, so the test finds
    // it (Width PixelSquare) with MapDialogRect: under Wine 8 a dialog unit of this dialog's font
    // is 1.75 x 1.625 pixels (base units 7 x 13), so a square in pixels is narrower than tall in
    // units; under Wine 10 it is 2 x 2 pixels. StyleFollowsThePixels has the rule itself.
    {"default, square in pixels", 30, 30, PixelSquare, 0, 0, ExpectedHorizontalBarStyle},
    {"vertical as given", 10, 10, 10, 70, ExpectedVerticalBarStyle, ExpectedVerticalBarStyle},
    {"SBS_VERT alone gets child and visible", 30, 40, 75, 10, SBS_VERT, ExpectedVerticalBarStyle},
};

// A size in dialog units at (30, 30) that is square in pixels in this dialog; 0 when there is none.
int32_t FindPixelSquare(HWND dialog, int32_t* width, int32_t* height)
{
    for (int32_t down = 10; down <= 60; down++) {
        for (int32_t across = 10; across <= 60; across++) {
            // The position matters because the corners are converted and rounded, not the size.
            // With base units of 7 x 13, 19 x 20 units at (30, 30) run from 53 to 86 and from 49
            // to 81, so 33 x 32 pixels. The result therefore holds only for a bar placed at (30,
            // 30).
            RECT rect = DialogRectToPixels(dialog, 30, 30, across, down);
            if (rect.right - rect.left == rect.bottom - rect.top) {
                *width = across;
                *height = down;
                // The first match wins. Units of 2 x 2 pixels give 10 x 10 at once, which is 20 x
                // 20 pixels. Base units of 7 x 13 give 11 x 12, from 53 to 72 and from 49 to 68,
                // so 19 x 19 pixels.
                return 1;
            }
        }
    }
    return 0;
}

TEST(FreshBar, CreationStateAndStyle)
{
    // The row is a copy, not a reference, because the pixel-square row gets its width and height
    // filled in from the dialog just created, while the table stays constant.
    for (FreshBarCase row : FreshBarCases) {
        SCOPED_TRACE(row.Name);
        ResetWindowLayer();
        HWND dialog = CreateDialogWindow(0, "Fresh", 0, 0, 200, 100, WS_POPUP | WS_CAPTION, 0);
        ASSERT_TRUE(IsWindow(dialog));
        if (row.Width == PixelSquare) {
            ASSERT_TRUE(FindPixelSquare(dialog, &row.Width, &row.Height)) << "no place square in pixels";
        }
        SequenceWindow = dialog;
        // The hook is on for AddScrollBar alone, so the messages of the dialog's own creation stay
        // out of the compared sequence.
        StartSendHook();
        AddScrollBar(dialog, 2001, row.X, row.Y, row.Width, row.Height, row.Style);
        StopSendHook();
        HWND bar = GetDlgItem(dialog, 2001);
        ASSERT_TRUE(bar != 0);
        std::vector<Call> messages = BarCreationMessages(TokenBar | 2001, OptionalCall);
        // CallsAre receives no length; an empty Call ends the list, here as in the fixed arrays of
        // the other tests.
        messages.push_back({});
        EXPECT_TRUE(CallsAre(messages.data(), row.Name));
        for (const Call& call : RecordedCalls) {
            if (call.Kind == WM_SETFONT) {
                // The font handle is known only at run time, so it is compared with the dialog's
                // answer to WM_GETFONT and not written into the expected list.
                EXPECT_EQ(SendMessageA(dialog, WM_GETFONT, 0, 0), static_cast<LRESULT>(call.First))
                    << "the bar gets the dialog's font";
            }
        }
        RECT expected = DialogRectToPixels(dialog, row.X, row.Y, row.Width, row.Height);
        EXPECT_EQ(row.ResultingStyle, static_cast<DWORD>(GetWindowLongA(bar, GWL_STYLE))) << RectText(expected);
        RECT actual = ChildRectInParent(bar);
        EXPECT_TRUE(EqualRect(&expected, &actual)) << RectText(expected) << " " << RectText(actual);
        SCROLLINFO info = ReadScrollInfo(bar);
        // The state a bar has straight after AddScrollBar: range 0 to 100, page 10, position 0.
        // The clock's bars reach 0 to 10, page 1, position 1 while their window is built, as
        // BarInit shows.
        EXPECT_EQ(0, info.nMin);
        EXPECT_EQ(100, info.nMax);
        EXPECT_EQ(10u, info.nPage);
        EXPECT_EQ(0, info.nPos);
        // One record for the dialog and one for the bar.
        EXPECT_EQ(2, WindowRecordCount());
        // Destroying the dialog destroys its child bar as well, and both records must be gone when
        // the call returns. No separate clean-up of the bar is needed.
        DestroyWindow(dialog);
        EXPECT_EQ(0, WindowRecordCount()) << "the bar's record goes with the dialog's";
    }
}

// Input and result of ScrollBarStyle. The sizes are given straight in pixels, so these rows need
// no window and do not depend on a font.
struct StyleCase {
    const char* Name;
    DWORD Style;
    int32_t PixelWidth, PixelHeight;
    DWORD ResultingStyle;
};

// The style a bar gets from the style asked for and its size in pixels. The sizes of the second
// row are those of 19 x 20 dialog units under Wine 8 (narrower than tall in units, wider in
// pixels), where Wine 10's units give no such place.
const StyleCase StyleCases[] = {
    {"default, narrower than tall", 0, 32, 33, ExpectedVerticalBarStyle},
    {"default, narrower than tall in dialog units, wider in pixels", 0, 33, 32, ExpectedHorizontalBarStyle},
    {"default, square", 0, 20, 20, ExpectedHorizontalBarStyle},
    {"default, no size", 0, 0, 0, ExpectedHorizontalBarStyle},
    {"SBS_VERT alone, wider than tall", SBS_VERT, 100, 10, ExpectedVerticalBarStyle},
    {"vertical as given, wider than tall", ExpectedVerticalBarStyle, 100, 10, ExpectedVerticalBarStyle},
    {"child alone, narrower than tall", WS_CHILD, 10, 100, ExpectedHorizontalBarStyle},
};

// With style 0 a bar is upright only if it is strictly narrower than tall: 32 x 33 is upright,
// while 33 x 32, 20 x 20 and 0 x 0 lie. Any other style decides by itself: SBS_VERT stays upright
// even at 100 x 10, and WS_CHILD without SBS_VERT lies even at 10 x 100.
TEST(FreshBar, StyleFollowsThePixels)
{
    for (const StyleCase& row : StyleCases)
        EXPECT_EQ(row.ResultingStyle, ScrollBarStyle(row.Style, row.PixelWidth, row.PixelHeight)) << row.Name;
}

TEST(FreshBar, WindowWithoutRecordGetsNoBar)
{
    ResetWindowLayer();
    HWND window = CreateOtherWindow();
    ASSERT_TRUE(IsWindow(window));
    // The parent is a real window, but the layer keeps no record of it. AddScrollBar must then
    // create nothing at all; the child count would also catch a bar made under another id.
    AddScrollBar(window, 2001, 0, 0, 10, 70, 0);
    EXPECT_TRUE(GetDlgItem(window, 2001) == 0);
    ChildCount = 0;
    EnumChildWindows(window, CountChild, 0);
    EXPECT_EQ(0, ChildCount);
    EXPECT_EQ(0, WindowRecordCount());
    DestroyWindow(window);
}

// ---- BarInit ---------------------------------------------------------------------------

TEST(BarInit, EveryBarAtPositionOneWithItsLevelKept)
{
    ResetWindowLayer();
    BuildClock();
    for (int32_t digit = 1; digit <= 6; digit++) {
        for (int32_t segment = 1; segment <= 7; segment++) {
            int32_t id = ExpectedBarId(digit, segment);
            // After the build the shown position is 1 for every bar, whatever its start level. The
            // level is kept in SweepLevel and does not reach the control before the first pass.
            ExpectScrollState(GetDlgItem(ClockWindow, id), 0, 10, 1, 1, id);
            EXPECT_EQ(ExpectedStartLevel[digit][segment], SweepLevel[digit][segment]) << "bar " << id;
        }
    }
    // The end state depends on the seed and on the number of draws. One draw more or less would
    // fail here even if the 42 levels themselves came out right, and it would change every random
    // value drawn later.
    EXPECT_EQ(0xC9447325u, RandomState) << "exactly 42 draws";
}

// ---- BarRequests -----------------------------------------------------------------------

struct PositionCase {
    UINT Page;
    int32_t Requested;
    // The requested position held within 0 and the largest one. Page 5 allows up to 10 - 4 = 6, so
    // 7 shows as 6 and -1 as 0; page 1 allows up to 10, so 11 shows as 10.
    int32_t Shown;
};

// The largest position is 10 - (page - 1).
const PositionCase PositionCases[] = {
    {5, 0, 0}, {5, 5, 5}, {5, 6, 6}, {5, 7, 6}, {5, -1, 0}, {1, 0, 0}, {1, 5, 5}, {1, 9, 9}, {1, 10, 10}, {1, 11, 10},
};

const int32_t RequestBars[] = {ExpectedBarId(1, 1), ExpectedBarId(3, 4)};   // an upright and a lying bar

TEST(BarRequests, PositionLimitedByThePage)
{
    ResetWindowLayer();
    BuildClock();
    for (const PositionCase& row : PositionCases) {
        for (int32_t id : RequestBars) {
            SCOPED_TRACE(testing::Message() << "bar " << id << " page " << row.Page << " position " << row.Requested);
            // The page goes first because the control limits a position by the page in force at
            // that moment. It is set again for each row since the rows share one window and
            // inherit the state of the row before.
            SetBarPage(id, static_cast<int32_t>(row.Page));
            SetBarPos(id, row.Requested);
            ExpectScrollState(GetDlgItem(ClockWindow, id), 0, 10, row.Page, row.Shown, id);
        }
    }
}

TEST(BarRequests, PageKeepsThePositionItAllows)
{
    ResetWindowLayer();
    BuildClock();
    const int32_t id = ExpectedBarId(3, 4);
    HWND bar = GetDlgItem(ClockWindow, id);
    SetBarPage(id, 1);
    SetBarPos(id, 5);
    // Page 5 allows positions up to 6, so 5 survives it, and going back to page 1 does not change
    // it either. Only a page too large for the position moves the thumb.
    SetBarPage(id, 5);
    ExpectScrollState(bar, 0, 10, 5, 5, id);
    SetBarPage(id, 1);
    ExpectScrollState(bar, 0, 10, 1, 5, id);
    SetBarPage(id, 12);   // more than the eleven units of the range
    // The control cuts page 12 to the 11 units from 0 to 10. The largest position is then 10 - (11
    // - 1) = 0, so the 5 is lost.
    ExpectScrollState(bar, 0, 10, 11, 0, id);
}

// The three requests of window/SegmentDisplay.h.
enum BarRequest { RangeRequest = 1, PageRequest, PositionRequest };

// A request with the one message it must cause. First and Second are read according to Request,
// and Second counts for a range alone. The message's text names just the fields the request sets,
// so a page request that also sent a range would not match.
struct RequestCase {
    const char* Name;
    BarRequest Request;
    int32_t Id;
    int32_t First, Second;   // the range's minimum and maximum; the page; the position
    Call Message;
};

const RequestCase RequestCases[] = {
    {"range", RangeRequest, ExpectedBarId(3, 4), 0, 10,
     Called(SBM_SETSCROLLINFO).To(TokenBar | ExpectedBarId(3, 4)).WithFirst(TRUE).WithText("RANGE min=0 max=10")},
    {"page", PageRequest, ExpectedBarId(1, 1), 5, 0,
     Called(SBM_SETSCROLLINFO).To(TokenBar | ExpectedBarId(1, 1)).WithFirst(TRUE).WithText("PAGE page=5")},
    {"position", PositionRequest, ExpectedBarId(6, 7), 3, 0,
     Called(SBM_SETSCROLLINFO).To(TokenBar | ExpectedBarId(6, 7)).WithFirst(TRUE).WithText("POS pos=3")},
};

// Turns a table row into the matching call of the display code; page and position take their value
// from first and ignore second.
void IssueRequest(BarRequest request, int32_t id, int32_t first, int32_t second)
{
    switch (request) {
    case RangeRequest:
        SetBarRange(id, first, second);
        break;
    case PageRequest:
        SetBarPage(id, first);
        break;
    case PositionRequest:
        SetBarPos(id, first);
        break;
    }
}

TEST(BarRequests, OneRedrawingScrollRequestEach)
{
    ResetWindowLayer();
    BuildClock();
    for (const RequestCase& row : RequestCases) {
        SCOPED_TRACE(row.Name);
        // Drops what building the window and the previous row recorded, so that the list below is
        // complete for this one request.
        ClearCalls();
        StartSendHook();
        IssueRequest(row.Request, row.Id, row.First, row.Second);
        StopSendHook();
        // The bar redraws before the request returns: painting, it asks its parent for colours.
        const Call expected[] = {
            row.Message,
            Called(WM_CTLCOLORSCROLLBAR).To(TokenClock).WithSecond(static_cast<intptr_t>(TokenBar | row.Id)),
            {},
        };
        // The colour request is matched by the bar in its second parameter alone. Its first
        // parameter is a device context handle, which is not known beforehand.
        EXPECT_TRUE(CallsAre(expected, row.Name));
    }
}

TEST(BarRequests, IdentifiersOfNoBarChangeNothing)
{
    ResetWindowLayer();
    BuildClock();
    SCROLLINFO before[42];
    for (int32_t index = 0; index < 42; index++)
        before[index] = ReadScrollInfo(GetDlgItem(ClockWindow, BarPlaces[index].Id));
    ClearCalls();
    StartSendHook();
    for (int32_t id : MissingIds) {
        // The values differ from those the bars hold after the build, range 0 to 10, page 1 and
        // position 1, so a request that reached some bar by mistake would show in the comparison
        // below.
        SetBarRange(id, 0, 50);
        SetBarPage(id, 3);
        SetBarPos(id, 2);
    }
    StopSendHook();
    EXPECT_EQ(0, CountRecordedCalls(SBM_SETSCROLLINFO)) << DumpRecordedCalls();
    for (int32_t index = 0; index < 42; index++) {
        SCROLLINFO after = ReadScrollInfo(GetDlgItem(ClockWindow, BarPlaces[index].Id));
        // A byte comparison works because both readings start from the same fill and the same size
        // and mask. It covers the tracking position too, which ScrollText does not print.
        EXPECT_EQ(0, std::memcmp(&before[index], &after, sizeof after))
            << "bar " << BarPlaces[index].Id << ": " << ScrollText(before[index]) << " became " << ScrollText(after);
    }
}

// ---- FirstPass -------------------------------------------------------------------------

struct FirstPassCase {
    int32_t Id;
    const char* Name;
    UINT Page;
    // A lit segment stands one above its start level after the first pass, so 3 gives 4 and 1
    // gives 2. A dark one stands at 1 whatever its start level.
    int32_t Position;
};

// At 20:00:00 the top of the first digit (a 2) is lit from start level 3, the middle of the
// second (a 0) is dark with start level 3.
const FirstPassCase FirstPassCases[] = {
    {ExpectedBarId(1, 3), "lit, start level 3", ExpectedLitPage, 4},
    {ExpectedBarId(2, 4), "dark, start level 3", ExpectedDarkPage, 1},
    {ExpectedBarId(1, 4), "lit, start level 1", ExpectedLitPage, 2},
    {ExpectedBarId(1, 1), "dark, start level 4", ExpectedDarkPage, 1},
};

TEST(FirstPass, LitSegmentsWideAtTheNextLevelDarkOnesNarrowAtOne)
{
    ResetWindowLayer();
    // The scripted clock must be set before SampleTime reads it. Both come before the build and
    // the pass, so the pass shows 20:00:00.
    SetClock(20, 0, 0);
    SampleTime();
    BuildClock();
    // Exactly one pass: the expected positions are start level plus one, which describes the state
    // after this first step.
    MainLoopPass();
    for (const FirstPassCase& row : FirstPassCases) {
        SCOPED_TRACE(row.Name);
        ExpectScrollState(GetDlgItem(ClockWindow, row.Id), 0, 10, row.Page, row.Position, row.Id);
    }
    // Entry 0 is unused, so that the index is the digit's number from 1 to 6. The loop then checks
    // all 42 bars, while the table above names a few typical ones for clearer messages.
    const int32_t shownDigits[7] = {0, 2, 0, 0, 0, 0, 0};   // 20:00:00
    for (int32_t digit = 1; digit <= 6; digit++) {
        for (int32_t segment = 1; segment <= 7; segment++) {
            int32_t id = ExpectedBarId(digit, segment);
            int32_t lit = ExpectedSegment(shownDigits[digit], segment);
            ExpectScrollState(GetDlgItem(ClockWindow, id), 0, 10, lit ? ExpectedLitPage : ExpectedDarkPage,
                              lit ? ExpectedStartLevel[digit][segment] + 1 : 1, id);
        }
    }
}

// ---- BarNotifications ------------------------------------------------------------------

struct NotificationCase {
    const char* Name;
    int32_t Id;
    UINT Message;
    // The whole first parameter of the message: the scroll code in the low word and, for the thumb
    // codes, the position in the high word. MAKEWPARAM(SB_THUMBPOSITION, 5) would move the thumb
    // to 5 if a handler obeyed it.
    WPARAM Code;
};

const NotificationCase NotificationCases[] = {
    {"vertical line down", ExpectedBarId(1, 1), WM_VSCROLL, SB_LINEDOWN},
    {"vertical page up", ExpectedBarId(1, 7), WM_VSCROLL, SB_PAGEUP},
    {"vertical thumb position", ExpectedBarId(1, 6), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 5)},
    {"vertical bottom", ExpectedBarId(6, 7), WM_VSCROLL, SB_BOTTOM},
    {"horizontal line right", ExpectedBarId(1, 3), WM_HSCROLL, SB_LINERIGHT},
    {"horizontal page right", ExpectedBarId(3, 4), WM_HSCROLL, SB_PAGERIGHT},
    {"horizontal thumb track", ExpectedBarId(6, 5), WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 9)},
    {"horizontal end", ExpectedBarId(6, 3), WM_HSCROLL, SB_ENDSCROLL},
};

// The caller provides room for 42 entries, filled in the order of BarPlaces.
// ExpectScrollInfoUnchanged relies on that order when it names a bar that changed.
void ReadAllScrollInfo(SCROLLINFO* infos)
{
    for (int32_t index = 0; index < 42; index++)
        infos[index] = ReadScrollInfo(GetDlgItem(ClockWindow, BarPlaces[index].Id));
}

void ExpectScrollInfoUnchanged(const SCROLLINFO* before)
{
    SCROLLINFO after[42];
    ReadAllScrollInfo(after);
    for (int32_t index = 0; index < 42; index++)
        EXPECT_EQ(0, std::memcmp(&before[index], &after[index], sizeof after[index]))
            << "bar " << BarPlaces[index].Id << ": " << ScrollText(before[index]) << " became "
            << ScrollText(after[index]);
}

// A scroll-bar control leaves it to its parent to set a new position after a notification. The
// thumb therefore stays put as long as the window's handler does not answer with a request, and
// all 42 bars are compared in case another one was moved.
TEST(BarNotifications, ReachTheHandlerAndMoveNoThumb)
{
    ResetWindowLayer();
    BuildClock();
    RecordClockWindowHandler();
    for (const NotificationCase& row : NotificationCases) {
        SCOPED_TRACE(row.Name);
        HWND bar = GetDlgItem(ClockWindow, row.Id);
        SCROLLINFO before[42];
        ReadAllScrollInfo(before);
        FlushMessages(10);
        EXPECT_EQ(0, SendMessageA(ClockWindow, row.Message, row.Code, reinterpret_cast<LPARAM>(bar)));
        // The message goes in twice, once through the window and once straight into the dialog
        // procedure, whose own return value is visible only this way. That is why the expected
        // list holds the same call two times.
        EXPECT_EQ(0, LayerDialogProc(ClockWindow, row.Message, row.Code, reinterpret_cast<LPARAM>(bar)))
            << "not handled, so that the default dialog processing runs";
        const Call expected[] = {
            Called(row.Message).To(TokenClock).WithParams(row.Code, static_cast<intptr_t>(TokenBar | row.Id)),
            Called(row.Message).To(TokenClock).WithParams(row.Code, static_cast<intptr_t>(TokenBar | row.Id)),
            {},
        };
        EXPECT_TRUE(CallsAre(expected, row.Name));
        ExpectScrollInfoUnchanged(before);
    }
}

// The bars ask the window for their colours; none are set, so the layer leaves every control
// colour request to the default processing and the system's colours.
const UINT ColourMessages[] = {WM_CTLCOLORMSGBOX, WM_CTLCOLOREDIT,      WM_CTLCOLORLISTBOX, WM_CTLCOLORBTN,
                               WM_CTLCOLORDLG,    WM_CTLCOLORSCROLLBAR, WM_CTLCOLORSTATIC};

TEST(BarNotifications, ColourRequestsAreLeftToTheSystem)
{
    ResetWindowLayer();
    BuildClock();
    RecordClockWindowHandler();
    HWND bar = GetDlgItem(ClockWindow, ExpectedBarId(3, 4));
    // The colour messages carry a device context as their first parameter, so a real one is
    // borrowed from the bar. It serves all seven messages and is released after the loop.
    HDC context = GetDC(bar);
    for (UINT message : ColourMessages) {
        SCOPED_TRACE(testing::Message() << "message 0x" << std::hex << message);
        ClearCalls();
        // The same bar stands as the control in all seven messages, though a scroll bar itself
        // sends just one of them. FALSE means that the layer supplies no brush of its own.
        EXPECT_EQ(FALSE, LayerDialogProc(ClockWindow, message, reinterpret_cast<WPARAM>(context),
                                         reinterpret_cast<LPARAM>(bar)));
        const Call expected[] = {
            Called(message).To(TokenClock).WithSecond(static_cast<intptr_t>(TokenBar | ExpectedBarId(3, 4))),
            {},
        };
        EXPECT_TRUE(CallsAre(expected, "colour request"));
    }
    ReleaseDC(bar, context);
}

// A control with a handler of its own takes its notifications before the window's handler.
int32_t ControlHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    RecordCall(window, message, wParam, lParam, 0);
    // A nonzero result marks the message as handled; LayerDialogProc must then return TRUE.
    return 1;
}

TEST(BarNotifications, ABarsOwnHandlerTakesItsNotification)
{
    ResetWindowLayer();
    BuildClock();
    RecordClockWindowHandler();
    const int32_t id = ExpectedBarId(1, 6);
    HWND bar = GetDlgItem(ClockWindow, id);
    WindowRecord* record = FindWindowRecord(bar);
    ASSERT_TRUE(record != 0);
    // Set directly in the layer's record of the bar, which is where the layer looks for a
    // control's handler.
    record->Handler = ControlHandler;
    // Both directions are sent although this bar is upright: the bar named in the second parameter
    // decides who gets the message, not the bar's direction.
    for (UINT message : {WM_VSCROLL, WM_HSCROLL}) {
        SCOPED_TRACE(message == WM_VSCROLL ? "WM_VSCROLL" : "WM_HSCROLL");
        ClearCalls();
        EXPECT_EQ(TRUE, LayerDialogProc(ClockWindow, message, SB_LINEDOWN, reinterpret_cast<LPARAM>(bar)));
        const Call expected[] = {
            Called(message).To(TokenBar | id).WithParams(SB_LINEDOWN, static_cast<intptr_t>(TokenBar | id)),
            {},
        };
        // The handler is called with the bar as its window, not the clock. The single entry also
        // shows that the window's own handler does not get the message a second time.
        EXPECT_TRUE(CallsAre(expected, "a bar with its own handler"));
    }
    // The bar's record lasts as long as its window, so the handler is taken out again and later
    // messages do not reach the test's function.
    record->Handler = 0;
}

struct KeyCase {
    const char* Name;
    int32_t Id;
    WPARAM Key;
    UINT Message;
    // The codes for the two directions share their values: SB_LINERIGHT equals SB_LINEDOWN, and
    // SB_TOP equals SB_LEFT. The message, not the code, tells an upright bar from a lying one.
    WPARAM Code;
};

// A bar with the focus turns a cursor key into a notification. Windows follows it with
// SB_ENDSCROLL on the key's release; Wine 8 and Wine 10 send nothing then, so that row is optional.
const KeyCase KeyCases[] = {
    {"down on a vertical bar", ExpectedBarId(1, 1), VK_DOWN, WM_VSCROLL, SB_LINEDOWN},
    {"end on a vertical bar", ExpectedBarId(5, 7), VK_END, WM_VSCROLL, SB_BOTTOM},
    {"right on a horizontal bar", ExpectedBarId(1, 3), VK_RIGHT, WM_HSCROLL, SB_LINERIGHT},
    {"home on a horizontal bar", ExpectedBarId(3, 4), VK_HOME, WM_HSCROLL, SB_TOP},
};

TEST(BarNotifications, KeysOnAFocusedBarMoveNoThumb)
{
    ResetWindowLayer();
    BuildClock();
    RecordClockWindowHandler();
    for (const KeyCase& row : KeyCases) {
        SCOPED_TRACE(row.Name);
        HWND bar = GetDlgItem(ClockWindow, row.Id);
        // The focus is set before the states are read and the messages flushed, so what the change
        // of focus causes is not mixed with the effect of the key.
        SetFocus(bar);
        SCROLLINFO before[42];
        ReadAllScrollInfo(before);
        FlushMessages(10);
        SendMessageA(bar, WM_KEYDOWN, row.Key, 0x00000001);
        // The second parameter describes the keystroke: a repeat count of 1, and on release also
        // bit 30 for a key that was down and bit 31 for the release, together 0xC0000001.
        SendMessageA(bar, WM_KEYUP, row.Key, static_cast<LPARAM>(0xC0000001u));
        const Call expected[] = {
            Called(row.Message).To(TokenClock).WithParams(row.Code, static_cast<intptr_t>(TokenBar | row.Id)),
            Called(row.Message)
                .To(TokenClock)
                .WithParams(SB_ENDSCROLL, static_cast<intptr_t>(TokenBar | row.Id))
                .Optional(),
            {},
        };
        EXPECT_TRUE(CallsAre(expected, row.Name));
        ExpectScrollInfoUnchanged(before);
    }
}

// Where a bar is clicked.
enum BarPart {
    FarArrow = 1,   // the arrow at the bottom or the right
    TrackBeyondThumb,
    ThumbDragged,   // the thumb, dragged along the track
};

struct ClickCase {
    const char* Name;
    int32_t Id;
    BarPart Part;
    // The notifications expected from the click, in order, ended by an empty Call.
    const Call* Calls;
};

// The bars clicked: two upright and one lying.
enum : int32_t {
    // As enumerators these ids are compile-time constants, so ExpectedBarId must remain usable in
    // a constant expression.
    UpperLeftBar = ExpectedBarId(1, 1),
    LowerLeftBar = ExpectedBarId(1, 2),
    UpperRightBar = ExpectedBarId(1, 6),
    MiddleBar = ExpectedBarId(3, 4),
};
// The same bars as they appear in recorded calls: the id marked with TokenBar, in the width of a
// message parameter.
enum : intptr_t {
    UpperLeftToken = TokenBar | UpperLeftBar,
    LowerLeftToken = TokenBar | LowerLeftBar,
    UpperRightToken = TokenBar | UpperRightBar,
    MiddleToken = TokenBar | MiddleBar,
};

// A click gives the action first and SB_ENDSCROLL on the release. The track and the lying bar
// follow the same pattern with their own codes.
const Call VerticalArrowCalls[] = {
    Called(WM_VSCROLL).To(TokenClock).WithParams(SB_LINEDOWN, UpperLeftToken),
    Called(WM_VSCROLL).To(TokenClock).WithParams(SB_ENDSCROLL, UpperLeftToken),
    {},
};
const Call VerticalTrackCalls[] = {
    Called(WM_VSCROLL).To(TokenClock).WithParams(SB_PAGEDOWN, LowerLeftToken),
    Called(WM_VSCROLL).To(TokenClock).WithParams(SB_ENDSCROLL, LowerLeftToken),
    {},
};
// The thumb positions in the high word depend on the track's length in pixels.
const Call VerticalThumbCalls[] = {
    Called(WM_VSCROLL).To(TokenClock).WithSecond(UpperRightToken).WithCode(SB_THUMBTRACK),
    Called(WM_VSCROLL).To(TokenClock).WithSecond(UpperRightToken).WithCode(SB_THUMBTRACK).Optional(),
    Called(WM_VSCROLL).To(TokenClock).WithSecond(UpperRightToken).WithCode(SB_THUMBPOSITION),
    Called(WM_VSCROLL).To(TokenClock).WithParams(SB_ENDSCROLL, UpperRightToken),
    {},
};
const Call HorizontalArrowCalls[] = {
    Called(WM_HSCROLL).To(TokenClock).WithParams(SB_LINERIGHT, MiddleToken),
    Called(WM_HSCROLL).To(TokenClock).WithParams(SB_ENDSCROLL, MiddleToken),
    {},
};

const ClickCase ClickCases[] = {
    {"far arrow of a vertical bar", UpperLeftBar, FarArrow, VerticalArrowCalls},
    {"track of a vertical bar", LowerLeftBar, TrackBeyondThumb, VerticalTrackCalls},
    {"thumb of a vertical bar", UpperRightBar, ThumbDragged, VerticalThumbCalls},
    {"far arrow of a horizontal bar", MiddleBar, FarArrow, HorizontalArrowCalls},
};

SCROLLBARINFO ReadScrollBarInfo(HWND bar)
{
    SCROLLBARINFO info = {};
    // GetScrollBarInfo requires the structure's size to be set. OBJID_CLIENT says that the window
    // is itself a scroll bar, not a window with bars at its edges.
    info.cbSize = sizeof info;
    GetScrollBarInfo(bar, OBJID_CLIENT, &info);
    return info;
}

// Finds a point on the wanted part in the bar's client pixels. It works along the bar first and
// turns the result into x and y at the end, so one calculation serves both directions.
POINT ClickPoint(HWND bar, BarPart part, int32_t vertical)
{
    SCROLLBARINFO info = ReadScrollBarInfo(bar);
    RECT client;
    GetClientRect(bar, &client);
    int32_t length = vertical ? client.bottom : client.right;
    // With a thumb from 20 to 30 on a bar 110 long, the arrow is clicked at 107, the track at (30
    // + 110) / 2 = 70 and the thumb at 25. The bars stand at position 1 of 10, so the track beyond
    // the thumb is long enough for its middle to miss the arrow.
    int32_t along = part == FarArrow           ? length - 3
                    : part == TrackBeyondThumb ? (info.xyThumbBottom + length) / 2
                                               : (info.xyThumbTop + info.xyThumbBottom) / 2;
    int32_t across = vertical ? client.right / 2 : client.bottom / 2;
    POINT point = {vertical ? across : along, vertical ? along : across};
    return point;
}

// The control's own tracking runs inside the button-down message until the release,
// which is already queued here.
TEST(BarNotifications, ClicksAndDragsMoveNoThumb)
{
    ResetWindowLayer();
    BuildClock();
    RecordClockWindowHandler();
    for (const ClickCase& row : ClickCases) {
        SCOPED_TRACE(row.Name);
        HWND bar = GetDlgItem(ClockWindow, row.Id);
        // SBS_HORZ is zero, so a lying bar can be recognised only by the absence of SBS_VERT.
        int32_t vertical = (GetWindowLongA(bar, GWL_STYLE) & SBS_VERT) != 0;
        POINT point = ClickPoint(bar, row.Part, vertical);
        SCROLLINFO before[42];
        ReadAllScrollInfo(before);
        SCROLLBARINFO thumbBefore = ReadScrollBarInfo(bar);
        FlushMessages(10);
        POINT release = point;
        if (row.Part == ThumbDragged) {
            (vertical ? release.y : release.x) += 30;
            PostMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(release.x, release.y));
        }
        // Posted messages are fetched in order, so the drag comes before the release. Both must be
        // queued before the button-down is sent: that call does not return while the control is
        // tracking, and a release posted after it would not be reached.
        PostMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(release.x, release.y));
        SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
        PumpFor(20);
        EXPECT_TRUE(CallsAre(row.Calls, row.Name));
        ExpectScrollInfoUnchanged(before);
        SCROLLBARINFO thumbAfter = ReadScrollBarInfo(bar);
        // The scroll state alone would not reveal a thumb left at the place it was dragged to, so
        // its pixel edges are compared as well.
        EXPECT_EQ(thumbBefore.xyThumbTop, thumbAfter.xyThumbTop) << "the thumb is drawn where it was set";
        EXPECT_EQ(thumbBefore.xyThumbBottom, thumbAfter.xyThumbBottom);
        // The control captures the mouse while it tracks; a bar still holding the capture would
        // mean that the tracking had not ended and would draw the next row's mouse input to
        // itself.
        EXPECT_NE(bar, GetCapture());
    }
}

}   // namespace
