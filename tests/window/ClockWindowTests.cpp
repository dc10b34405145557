// The clock window against the real dialog manager: its template, its build, the calls its
// handler receives, activation, closing, the dialog keys, the focus, and a failed creation.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/ClockMain.h"
#include "tests/window/WindowTestSupport.h"
#include "window/ClockWindow.h"
#include "window/DialogLayer.h"
#include "window/MessagePump.h"
#include "window/SegmentBars.h"
#include "window/WindowRecords.h"

namespace {

// ---- Template --------------------------------------------------------------------------

struct TemplateField {
    // Bytes from the start of DialogTemplate.
    int32_t Offset;
    int32_t Width;   // bytes
    // Compared without a sign: a 16-bit word holding -5 is expected here as 0xFFFB.
    uint32_t Value;
    const char* Name;
};

// One field a line, in the order of the template's bytes; the place and size are those the
// test builds it with (tests/support/ExpectedWindow.h).
// clang-format off
const TemplateField ClockTemplateFields[] = {
    {0, 2, 1, "dlgVer"},
    {2, 2, 0xFFFF, "signature"},
    {4, 4, 0, "helpID"},
    {8, 4, 0x00010000, "exStyle"},
    {12, 4, 0x84C800D4, "style"},
    {16, 2, 0, "cDlgItems"},
    {18, 2, ExpectedWindowX, "x"},
    {20, 2, ExpectedWindowY, "y"},
    {22, 2, ExpectedWindowWidth, "cx"},
    {24, 2, ExpectedWindowHeight, "cy"},
    {26, 2, 0, "menu"},
    {28, 2, 0, "windowClass"},
    {30, 2, 0x0020, "title[0]"},
    {32, 2, 0, "title[1]"},
    {34, 2, 8, "pointsize"},
    {36, 2, 400, "weight"},
    {38, 1, 0, "italic"},
    {39, 1, 0, "charset"},
    {40, 2, 'M', "typeface[0]"},
    {42, 2, 'S', "typeface[1]"},
    {44, 2, ' ', "typeface[2]"},
    {46, 2, 'S', "typeface[3]"},
    {48, 2, 'a', "typeface[4]"},
    {50, 2, 'n', "typeface[5]"},
    {52, 2, 's', "typeface[6]"},
    {54, 2, ' ', "typeface[7]"},
    {56, 2, 'S', "typeface[8]"},
    {58, 2, 'e', "typeface[9]"},
    {60, 2, 'r', "typeface[10]"},
    {62, 2, 'i', "typeface[11]"},
    {64, 2, 'f', "typeface[12]"},
    {66, 2, 0, "typeface[13]"},
};
// clang-format on

uint32_t ReadField(const BYTE* bytes, const TemplateField& field)
{
    // Cleared first because the copy fills just the low Width bytes on this little-endian
    // platform. A 2-byte 0xFFFF then reads as 0x0000FFFF, and a 1-byte field leaves the upper
    // three bytes 0.
    uint32_t value = 0;
    std::memcpy(&value, bytes + field.Offset, static_cast<size_t>(field.Width));
    return value;
}

TEST(Template, ClockWindowTemplateFieldByField)
{
    ASSERT_EQ(68u, sizeof(DialogTemplate));
    ASSERT_EQ(0u, alignof(DialogTemplate) % 4) << "the template must be DWORD-aligned";
    DialogTemplate dialogTemplate;
    std::memset(&dialogTemplate, 0xCD, sizeof dialogTemplate);   // so that an unwritten byte shows
    BuildDialogTemplate(&dialogTemplate, ExpectedWindowX, ExpectedWindowY, ExpectedWindowWidth, ExpectedWindowHeight,
                        ClockTemplateStyle, ClockExStyle);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&dialogTemplate);
    // The offset where the next field has to start. The table is walked in step with it: the field
    // at 0 with width 2 moves it to 2, where "signature" must begin, so a gap or an overlap in the
    // table stops the test.
    int32_t next = 0;
    for (const TemplateField& field : ClockTemplateFields) {
        ASSERT_EQ(next, field.Offset) << "the table must cover every byte; gap before " << field.Name;
        EXPECT_EQ(field.Value, ReadField(bytes, field)) << field.Name << " at offset " << field.Offset;
        next = field.Offset + field.Width;
    }
    // The last field starts at 66 and is 2 bytes wide, which ends the table exactly at the size
    // asserted above.
    EXPECT_EQ(68, next);
}

// Negative and largest values must survive the narrowing to words: -5 becomes 0xFFFB, -1 becomes
// 0xFFFF and 32767 stays 0x7FFF.
TEST(Template, PositionAndSizeAreSigned16BitWords)
{
    DialogTemplate dialogTemplate;
    std::memset(&dialogTemplate, 0xCD, sizeof dialogTemplate);
    BuildDialogTemplate(&dialogTemplate, -5, -1, 32767, 1, WS_POPUP, 0);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&dialogTemplate);
    // The style is expected back as the bare WS_POPUP that went in. BuildDialogTemplate adds no
    // bits of its own; the fixed DS_ bits come from CreateDialogWindow, which the next test
    // covers.
    const TemplateField fields[] = {
        {18, 2, 0xFFFB, "x"}, {20, 2, 0xFFFF, "y"},       {22, 2, 0x7FFF, "cx"},
        {24, 2, 1, "cy"},     {12, 4, WS_POPUP, "style"}, {8, 4, 0, "exStyle"},
    };
    for (const TemplateField& field : fields)
        EXPECT_EQ(field.Value, ReadField(bytes, field)) << field.Name;
}

// ---- DialogCreation --------------------------------------------------------------------

struct CreationCase {
    DWORD Style;
    // What the record must hold after the layer's changes. In the first row 0x94C800D4 loses
    // WS_VISIBLE (0x10000000) and gives 0x84C800D4. The 0x54 of the other rows is DS_SETFONT 0x40,
    // DS_NOFAILCREATE 0x10 and DS_3DLOOK 0x04 together.
    DWORD TemplateStyle;
    // Chosen from the style: minimised or maximised when its bit is set, otherwise SW_SHOW. The
    // last row has both bits, and there maximised wins.
    int32_t ShowCommand;
};

// The layer always adds DS_SETFONT | DS_NOFAILCREATE | DS_3DLOOK and removes WS_VISIBLE | DS_SYSMODAL.
const CreationCase CreationCases[] = {
    {0x94C800D4, 0x84C800D4, SW_SHOW},
    {WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SYSMODAL, WS_POPUP | WS_CAPTION | 0x54, SW_SHOW},
    {WS_POPUP | WS_CAPTION | DS_SETFONT, WS_POPUP | WS_CAPTION | 0x54, SW_SHOW},
    {WS_POPUP | WS_CAPTION | WS_MINIMIZE, WS_POPUP | WS_CAPTION | WS_MINIMIZE | 0x54, SW_MINIMIZE},
    {WS_POPUP | WS_CAPTION | WS_MAXIMIZE, WS_POPUP | WS_CAPTION | WS_MAXIMIZE | 0x54, SW_MAXIMIZE},
    {WS_POPUP | WS_CAPTION | WS_MAXIMIZE | WS_MINIMIZE, WS_POPUP | WS_CAPTION | WS_MAXIMIZE | WS_MINIMIZE | 0x54,
     SW_MAXIMIZE},
};

// Checks each style twice, on the live window and in its record, because ShowModeless later works
// from the record while the dialog manager works from the template.
TEST(DialogCreation, HiddenCaptionedAndRecorded)
{
    for (const CreationCase& row : CreationCases) {
        SCOPED_TRACE(testing::Message() << "style 0x" << std::hex << row.Style);
        // The counts below are absolute, so each row starts from a reset layer.
        ResetWindowLayer();
        HWND window = CreateDialogWindow(0, "Caption text", 10, 10, 100, 50, row.Style, ClockExStyle);
        ASSERT_TRUE(IsWindow(window));
        EXPECT_FALSE(IsWindowVisible(window));
        char caption[32] = "";
        GetWindowTextA(window, caption, sizeof caption);
        EXPECT_STREQ("Caption text", caption);
        EXPECT_EQ(1, OpenDialogCount);
        // Read from the window rather than the record: neither bit may have reached the dialog
        // manager, or the window would appear before its bars and icon are in place.
        EXPECT_EQ(0, GetWindowLongA(window, GWL_STYLE) & (WS_VISIBLE | DS_SYSMODAL));
        const WindowRecord* record = FindWindowRecord(window);
        ASSERT_TRUE(record != 0);
        EXPECT_EQ(1, WindowRecordCount());
        EXPECT_EQ(0, record->Parent);
        EXPECT_EQ(static_cast<uint32_t>(RecordDialogUnits | RecordDialog), record->Flags);
        EXPECT_EQ(KindDialog, record->Kind);
        EXPECT_EQ(row.TemplateStyle, record->Style);
        EXPECT_EQ(row.ShowCommand, record->ShowCommand);
        // The record must hold the very font the dialog manager made for this dialog, so the
        // handles are compared, not the fonts' properties.
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)), record->Font);
        EXPECT_TRUE(record->Font != 0) << "DS_SETFONT makes the dialog manager create the template's font";
        LOGFONTA font = {};
        ASSERT_NE(0, GetObjectA(record->Font, sizeof font, &font));
        EXPECT_STREQ("MS Sans Serif", font.lfFaceName);
        HDC screen = GetDC(NULL);
        // A negative height asks for the character height without the internal leading. At 96 dots
        // per inch 8 points are 8 * 96 / 72 = 10.67, which MulDiv rounds to 11, so -11 is
        // expected.
        EXPECT_EQ(-MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72), font.lfHeight) << "8 points";
        ReleaseDC(NULL, screen);
        EXPECT_EQ(FW_NORMAL, font.lfWeight);
        EXPECT_EQ(0, font.lfItalic);
        // Not font.lfCharSet: the dialog manager of Wine 8 and of Wine 10 creates the font with
        // DEFAULT_CHARSET (1) whatever the template's charset byte says (this test saw 1 on both
        // for a template with 0).
        EXPECT_NE(0, GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
        // Creation alone installs no handler; that is left to ShowModeless.
        EXPECT_TRUE(record->Handler == 0);
        // DestroyWindow sends its messages before it returns, so the counts can be checked
        // straight after it without pumping.
        DestroyWindow(window);
        EXPECT_EQ(0, OpenDialogCount);
        EXPECT_EQ(0, WindowRecordCount());
    }
}

// Destroying one dialog releases its records and its bars', and no other's.
TEST(DialogCreation, DestroyingOneDialogKeepsTheOthersRecords)
{
    ResetWindowLayer();
    HWND first = CreateDialogWindow(0, "First", 0, 0, 100, 50, WS_POPUP | WS_CAPTION, 0);
    HWND second = CreateDialogWindow(0, "Second", 0, 0, 100, 50, WS_POPUP | WS_CAPTION, 0);
    ASSERT_TRUE(IsWindow(first) && IsWindow(second));
    // Both bars get the same control number on purpose. A release that went by the number instead
    // of the window would take the second dialog's bar along with the first's.
    AddScrollBar(first, 2001, 0, 0, 10, 40, 0);
    AddScrollBar(second, 2001, 0, 0, 10, 40, 0);
    // Two dialogs and one bar in each.
    ASSERT_EQ(4, WindowRecordCount());
    EXPECT_EQ(2, OpenDialogCount);
    DestroyWindow(first);
    EXPECT_EQ(1, OpenDialogCount);
    EXPECT_EQ(2, WindowRecordCount());
    EXPECT_TRUE(FindWindowRecord(second) != 0);
    // The number is looked up within the second dialog, which finds that dialog's own bar and not
    // the destroyed one.
    EXPECT_TRUE(FindWindowRecord(GetDlgItem(second, 2001)) != 0);
    DestroyWindow(second);
    EXPECT_EQ(0, WindowRecordCount());
}

// One record per window: a second one for the same window is refused.
TEST(DialogCreation, OneRecordPerWindow)
{
    ResetWindowLayer();
    HWND window = CreateOtherWindow();
    ASSERT_TRUE(IsWindow(window));
    // A null result is the refusal, given for a window already recorded and for window 0. The
    // count of 1 below shows that neither refused call left an entry behind.
    EXPECT_TRUE(AddWindowRecord(window, 0, 0, KindDialog) != 0);
    EXPECT_TRUE(AddWindowRecord(window, 0, 0, KindDialog) == 0);
    EXPECT_TRUE(AddWindowRecord(0, 0, 0, KindDialog) == 0);
    EXPECT_EQ(1, WindowRecordCount());
    // This window was not made by CreateDialogWindow, so the test releases its record by hand
    // before destroying it.
    ReleaseWindowRecords(window);
    EXPECT_EQ(0, WindowRecordCount());
    DestroyWindow(window);
}

// ---- Build -----------------------------------------------------------------------------

TEST(Build, VisibleCaptionedAtItsDialogUnitPlace)
{
    ResetWindowLayer();
    // The hook has to be running before the build, since the icon message examined at the end is
    // sent while BuildClockWindow runs.
    StartSendHook();
    BuildClockWindow(0);
    StopSendHook();
    HWND window = ClockWindow;
    ASSERT_TRUE(IsWindow(window));
    EXPECT_TRUE(IsWindowVisible(window));
    char caption[32] = "";
    GetWindowTextA(window, caption, sizeof caption);
    EXPECT_STREQ("Quorvale", caption);
    EXPECT_EQ(1, OpenDialogCount);
    EXPECT_EQ(1, RunFlag);
    EXPECT_EQ(43, WindowRecordCount()) << "the window and its 42 bars";
    // Built with parent 0, the window has no owner. The place checked further down depends on it,
    // as an owned dialog is placed relative to its owner.
    EXPECT_EQ(0, GetWindow(window, GW_OWNER));

    DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    EXPECT_EQ(static_cast<DWORD>(WS_CAPTION | WS_SYSMENU | WS_POPUP), style & (WS_CAPTION | WS_SYSMENU | WS_POPUP));
    // DS_CENTER is among the forbidden bits because it would make the dialog manager ignore the
    // template's x and y.
    EXPECT_EQ(0u, style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME | DS_CENTER | WS_CHILD));
    EXPECT_EQ(0, GetMenu(window));

    const WindowRecord* record = FindWindowRecord(window);
    ASSERT_TRUE(record != 0);
    EXPECT_TRUE(record->Handler == ClockWindowProc);
    // RecordShown has joined the two flags that creation sets; ShowModeless adds it.
    EXPECT_EQ(static_cast<uint32_t>(RecordDialogUnits | RecordDialog | RecordShown), record->Flags);
    EXPECT_EQ(ClockTemplateStyle, record->Style);
    EXPECT_EQ(SW_SHOW, record->ShowCommand);

    // The dialog manager puts the client area of an ownerless dialog at the template's x, y
    // from the screen's corner and sizes the client area by cx, cy; the frame lies around it.
    RECT origin = DialogRectToPixels(window, ExpectedWindowX, ExpectedWindowY, 0, 0);
    // With x and y at 0, the right and bottom of the result are the plain width and height in
    // pixels.
    RECT size = DialogRectToPixels(window, 0, 0, ExpectedWindowWidth, ExpectedWindowHeight);
    POINT clientOrigin = {0, 0};
    ClientToScreen(window, &clientOrigin);
    EXPECT_EQ(origin.left, clientOrigin.x);
    EXPECT_EQ(origin.top, clientOrigin.y);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(size.right, client.right) << "the client area's width: " << ExpectedWindowWidth << " dialog units";
    EXPECT_EQ(size.bottom, client.bottom) << "the client area's height: " << ExpectedWindowHeight << " dialog units";
    // Starts as the client area in screen pixels; AdjustWindowRectEx then grows it by the frame
    // and caption that the window's actual styles ask for. FALSE says that there is no menu bar to
    // add.
    RECT expected = {origin.left, origin.top, origin.left + size.right, origin.top + size.bottom};
    AdjustWindowRectEx(&expected, style, FALSE, static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)));
    RECT actual;
    GetWindowRect(window, &actual);
    EXPECT_TRUE(EqualRect(&expected, &actual)) << "expected " << RectText(expected) << ", got " << RectText(actual);
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_NE((work.left + work.right) / 2, (actual.left + actual.right) / 2) << "the window must not be centred";

    // ICON_BIG, the program's icon "0L", which this test program carries as the exe does.
    HICON icon = LoadIconA(GetModuleHandleA(NULL), "0L");
    ASSERT_TRUE(icon != 0) << "the test program carries no icon \"0L\"";
    // Exactly one, so a second message for the small icon would fail here too.
    EXPECT_EQ(1, CountRecordedCalls(WM_SETICON)) << DumpRecordedCalls();
    for (const Call& call : RecordedCalls) {
        if (call.Kind != WM_SETICON)
            continue;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(window), call.Target);
        EXPECT_EQ(static_cast<WPARAM>(ICON_BIG), call.First);
        // LoadIconA returns the same shared handle for the same resource, which is why the handle
        // loaded by the test can be compared with the one the build sent. For the same reason it
        // is not destroyed.
        EXPECT_EQ(reinterpret_cast<LPARAM>(icon), call.Second);
        EXPECT_NE(0u, call.State & WhileHidden) << "the icon is set while the window is hidden";
    }
    EXPECT_EQ(reinterpret_cast<LRESULT>(icon), SendMessageA(window, WM_GETICON, ICON_BIG, 0));
}

// The pixels of a bitmap as 32-bit values, top row first; empty when it cannot be read.
std::vector<DWORD> BitmapPixels(HBITMAP bitmap, int32_t* width, int32_t* height)
{
    BITMAP shape = {};
    // An icon without colours has no colour bitmap, so a null handle is an ordinary case. The
    // caller's width and height are left untouched then.
    if (bitmap == 0 || GetObjectA(bitmap, sizeof shape, &shape) == 0)
        return {};
    *width = shape.bmWidth;
    *height = shape.bmHeight;
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = shape.bmWidth;
    // A negative height asks for the rows from the top down; a positive one would deliver the
    // bottom row first.
    format.bmiHeader.biHeight = -shape.bmHeight;
    format.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel is one DWORD and rows need no padding, so width times height values hold
    // the whole image.
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> pixels(static_cast<size_t>(shape.bmWidth * shape.bmHeight));
    HDC screen = GetDC(NULL);
    int32_t rows =
        GetDIBits(screen, bitmap, 0, static_cast<UINT>(shape.bmHeight), pixels.data(), &format, DIB_RGB_COLORS);
    ReleaseDC(NULL, screen);
    // GetDIBits returns the number of rows it copied. Anything short of the full height gives an
    // empty result rather than a partly filled image.
    return rows == shape.bmHeight ? pixels : std::vector<DWORD>();
}

// The colour and mask pixels of an icon, with their sizes.
struct IconImage {
    // Zero until BitmapPixels succeeds. The mask has its own size because an icon without a colour
    // bitmap keeps two masks stacked in one bitmap of double height.
    int32_t ColourWidth = 0, ColourHeight = 0, MaskWidth = 0, MaskHeight = 0;
    std::vector<DWORD> Colour, Mask;
};

IconImage ReadIcon(HICON icon)
{
    IconImage image;
    ICONINFO info = {};
    // A null icon or a failed query yields the empty image, which callers recognise by its empty
    // pixel lists.
    if (icon == 0 || !GetIconInfo(icon, &info))
        return image;
    image.Colour = BitmapPixels(info.hbmColor, &image.ColourWidth, &image.ColourHeight);
    image.Mask = BitmapPixels(info.hbmMask, &image.MaskWidth, &image.MaskHeight);
    // GetIconInfo makes new copies of both bitmaps and hands them to the caller, so they have to
    // be deleted here; the icon itself stays with whoever owns it.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return image;
}

// The window's big icon is the resource's 32 x 32 image, loaded here on its own.
TEST(Build, BigIconIsTheResourcesLargeImage)
{
    // Compares pixels and not handles, as the copy loaded for comparison is a separate icon with a
    // handle of its own.
    ResetWindowLayer();
    BuildClockWindow(0);
    ASSERT_TRUE(IsWindow(ClockWindow));
    HICON shown = reinterpret_cast<HICON>(SendMessageA(ClockWindow, WM_GETICON, ICON_BIG, 0));
    ASSERT_TRUE(shown != 0) << "the window has no big icon";
    EXPECT_EQ(0, SendMessageA(ClockWindow, WM_GETICON, ICON_SMALL, 0)) << "no small icon is set";
    HICON resource = static_cast<HICON>(LoadImageA(GetModuleHandleA(NULL), "0L", IMAGE_ICON, 32, 32, 0));
    ASSERT_TRUE(resource != 0);
    IconImage expected = ReadIcon(resource);
    IconImage actual = ReadIcon(shown);
    // Loaded without LR_SHARED, this copy belongs to the test. It can go now, since ReadIcon has
    // already copied its pixels; the window's own icon is left alone.
    DestroyIcon(resource);
    EXPECT_EQ(32, actual.ColourWidth);
    EXPECT_EQ(32, actual.ColourHeight);
    // Two failed reads would give two empty lists that compare equal, so the expected image must
    // first be shown to have its 1024 pixels.
    ASSERT_EQ(32u * 32u, expected.Colour.size());
    EXPECT_TRUE(expected.Colour == actual.Colour) << "the colour pixels differ from the 32 x 32 image";
    EXPECT_EQ(expected.MaskHeight, actual.MaskHeight);
    EXPECT_TRUE(expected.Mask == actual.Mask) << "the mask differs from the 32 x 32 image's";
}

// The window and all its bars are painted before the build returns: nothing is left to paint.
int32_t HasUpdateRegion(HWND window)
{
    // With no rectangle to fill and no erasing asked for, the call just reports whether something
    // is left to paint and changes nothing.
    return GetUpdateRect(window, NULL, FALSE) ? 1 : 0;
}

TEST(Build, PaintedBeforeItReturns)
{
    ResetWindowLayer();
    // Nothing may be pumped between the build and the checks: the pump would deliver pending
    // WM_PAINT messages and hide a window that the build had left unpainted.
    BuildClockWindow(0);
    ASSERT_TRUE(IsWindow(ClockWindow));
    EXPECT_EQ(0, HasUpdateRegion(ClockWindow));
    // Goes through the child windows from the top of the Z order until there is no next one.
    for (HWND bar = GetWindow(ClockWindow, GW_CHILD); bar != 0; bar = GetWindow(bar, GW_HWNDNEXT))
        EXPECT_EQ(0, HasUpdateRegion(bar)) << "bar " << GetDlgCtrlID(bar);
}

// 1 when a recorded scroll request's mask is the one named, as ScrollRequestText writes it.
int32_t ScrollMaskIs(const Call& call, const char* mask)
{
    size_t length = std::strlen(mask);
    // The mask must end where the text's first word ends. "RANGE" does not match "RANGE|PAGE|POS",
    // because the character after its five letters is '|' and not a space or the end.
    return std::strncmp(call.Text, mask, length) == 0 && (call.Text[length] == ' ' || call.Text[length] == 0);
}

// Index of the first recorded message to window that satisfies the test, or -1.
int32_t FindSent(HWND window, UINT message, const char* mask)
{
    for (size_t index = 0; index < RecordedCalls.size(); index++) {
        const Call& call = RecordedCalls[index];
        // Window 0 accepts a message to any target, which the scroll requests need as they go to
        // the bars.
        if (call.Kind != message || (window != 0 && call.Target != reinterpret_cast<uintptr_t>(window)))
            continue;
        // The mask counts for scroll requests alone; for other messages it is ignored, and callers
        // pass an empty one.
        if (message == SBM_SETSCROLLINFO && !ScrollMaskIs(call, mask))
            continue;
        // WM_SHOWWINDOW is also sent when a window is hidden, with FALSE; only the showing is
        // wanted.
        if (message == WM_SHOWWINDOW && call.First != TRUE)
            continue;
        return static_cast<int32_t>(index);
    }
    return -1;
}

int32_t FindLastSent(UINT message, const char* mask)
{
    // Runs backwards with a signed index, so that an empty recording starts at -1 and falls
    // straight through. Unlike FindSent it applies the mask to whatever message is asked for.
    for (int32_t index = static_cast<int32_t>(RecordedCalls.size()) - 1; index >= 0; index--)
        if (RecordedCalls[index].Kind == message && ScrollMaskIs(RecordedCalls[index], mask))
            return index;
    return -1;
}

// The build's steps as its messages show them: the bars and their creation state, the icon,
// the bars' initialisation, RunFlag, and only then the window shown.
TEST(Build, StepsInOrderAndArmedBeforeShown)
{
    ResetWindowLayer();
    StartSendHook();
    BuildClockWindow(0);
    StopSendHook();
    ASSERT_TRUE(IsWindow(ClockWindow));
    // The masks tell two phases apart that send the same message: creation sets range, page and
    // position in one request, while the initialisation sends range and page separately.
    int32_t lastCreationState = FindLastSent(SBM_SETSCROLLINFO, "RANGE|PAGE|POS");
    int32_t icon = FindSent(ClockWindow, WM_SETICON, "");
    int32_t firstInit = FindSent(0, SBM_SETSCROLLINFO, "RANGE");
    int32_t lastInit = FindLastSent(SBM_SETSCROLLINFO, "PAGE");
    int32_t shown = FindSent(ClockWindow, WM_SHOWWINDOW, "");
    // A step not found is -1 and would pass as "earlier" in the comparisons below, so all five
    // must be present first.
    ASSERT_TRUE(lastCreationState >= 0 && icon >= 0 && firstInit >= 0 && lastInit >= 0 && shown >= 0)
        << DumpRecordedCalls();
    // Comparing the last message of one phase with the first of the next puts the whole phase
    // before it, not just one bar's part.
    EXPECT_LT(lastCreationState, icon);
    EXPECT_LT(icon, firstInit);
    EXPECT_LT(lastInit, shown);
    // Both RunFlag bits are kept by the mask, so the comparison fails if the state was not noted
    // as well as when it was the other value.
    EXPECT_EQ(RunFlagWas0, RecordedCalls[icon].State & (RunFlagWas0 | RunFlagWas1));
    EXPECT_EQ(RunFlagWas0, RecordedCalls[lastInit].State & (RunFlagWas0 | RunFlagWas1))
        << "RunFlag is set after the bars' initialisation";
    EXPECT_EQ(RunFlagWas1, RecordedCalls[shown].State & (RunFlagWas0 | RunFlagWas1))
        << "RunFlag is set before the window is shown";
    EXPECT_NE(0u, RecordedCalls[shown].State & WhileHidden);
    // Agrees with the 43 records of the window test, which count the window itself too.
    EXPECT_EQ(42, CountRecordedCalls(WM_PARENTNOTIFY)) << "one creation notice per bar";
}

// ---- HandlerCalls ----------------------------------------------------------------------

const uintptr_t ClockHandler = reinterpret_cast<uintptr_t>(&ClockWindowProc);

// BuildClockWindow's own calls in order, all while the window is hidden, RunFlag set just before
// the window is shown; then the handler's first two calls, which ShowModeless makes itself.
const Call BuildCalls[] = {
    Called(CallCreateDialogWindow).WithParams(ClockStyle, ClockExStyle).WithText("Quorvale").When(RunFlagWas0),
    Called(CallAddSegmentBars).To(TokenClock).When(WhileHidden | RunFlagWas0),
    Called(CallGetModuleHandleA).WithSecond(0).When(RunFlagWas0),
    Called(CallLoadIconA).WithFirst(TokenModule).WithText("0L").When(RunFlagWas0),
    Called(WM_SETICON).To(TokenClock).WithParams(ICON_BIG, TokenIcon).When(WhileHidden | RunFlagWas0),
    Called(CallInitSegmentBars).To(TokenClock).When(WhileHidden | RunFlagWas0),
    Called(CallShowModeless).To(TokenClock).WithFirst(ClockHandler).When(WhileHidden | RunFlagWas1),
    Called(WM_INITDIALOG).To(TokenClock).WithParams(TokenClock, 0).When(WhileHidden | RunFlagWas1),
    Called(WM_SIZE).To(TokenClock).WithParams(SIZE_RESTORED, TokenClientSize).When(WhileHidden | RunFlagWas1),
    {},
};

// Two parts: the recorded build up to the handler's start calls, then the real activation that
// follows once messages are pumped.
TEST(HandlerCalls, BuildInOrderThenInitDialogAndSizeWhileHiddenAndNeverActivate)
{
    ResetWindowLayer();
    StartCallRecording();
    BuildClockWindow(0);
    StopCallRecording();
    ASSERT_TRUE(IsWindow(ClockWindow));
    EXPECT_TRUE(CallsAre(BuildCalls, "the build", RecordingStart));
    // Activation reaches the window (WM_NCACTIVATE passes through the handler), WM_ACTIVATE never.
    ASSERT_TRUE(PumpUntil(ClockWindowIsActive, HungDeadline)) << "the clock window was not activated";
    // A count of 0 proves little right after the activation, so late messages get another 100 ms
    // to arrive.
    PumpFor(100);
    EXPECT_LE(1, CountRecordedCalls(WM_NCACTIVATE)) << DumpRecordedCalls();
    EXPECT_EQ(0, CountRecordedCalls(WM_ACTIVATE)) << DumpRecordedCalls();
    EXPECT_EQ(1, CountRecordedCalls(WM_INITDIALOG)) << "the platform's WM_INITDIALOG must not reach the handler\n"
                                                    << DumpRecordedCalls();
}

struct ShowCase {
    DWORD Style;
    // Expected as the wParam of the WM_SIZE that ShowModeless makes itself.
    WPARAM SizeType;
    // What IsIconic and IsZoomed must say once the window is shown.
    int32_t Iconic, Zoomed;
};

// The show command follows the template's style; the handler hears it as WM_SIZE's size type.
const ShowCase ShowCases[] = {
    {WS_POPUP | WS_CAPTION, SIZE_RESTORED, 0, 0},
    {WS_POPUP | WS_CAPTION | WS_MINIMIZE, SIZE_MINIMIZED, 1, 0},
    {WS_POPUP | WS_CAPTION | WS_MAXIMIZE, SIZE_MAXIMIZED, 0, 1},
};

TEST(HandlerCalls, ShowModelessTellsTheSizeTypeAndShowsByTheStyle)
{
    for (const ShowCase& row : ShowCases) {
        SCOPED_TRACE(testing::Message() << "style 0x" << std::hex << row.Style);
        ResetWindowLayer();
        HWND dialog = CreateDialogWindow(0, "Shown", 10, 10, 100, 50, row.Style, 0);
        ASSERT_TRUE(IsWindow(dialog));
        // TokenClock in the expected calls stands for this window from here on, as the dialog is
        // not ClockWindow. It must be set before CallsAre runs.
        SequenceWindow = dialog;
        ShowModeless(dialog, RecordingHandler);
        // Both start calls are expected while the window is still hidden, so a handler can lay out
        // its window before it appears.
        const Call expected[] = {
            Called(WM_INITDIALOG).To(TokenClock).WithParams(TokenClock, 0).When(WhileHidden),
            Called(WM_SIZE).To(TokenClock).WithFirst(row.SizeType).When(WhileHidden),
            {},
        };
        EXPECT_TRUE(CallsAre(expected, "ShowModeless", RecordingStart));
        EXPECT_TRUE(IsWindowVisible(dialog));
        EXPECT_EQ(row.Iconic, IsIconic(dialog) ? 1 : 0);
        EXPECT_EQ(row.Zoomed, IsZoomed(dialog) ? 1 : 0);
        const WindowRecord* record = FindWindowRecord(dialog);
        ASSERT_TRUE(record != 0);
        EXPECT_TRUE(record->Handler == RecordingHandler);
        DestroyWindow(dialog);
    }
}

// A handler that takes a message ends its processing: its result is the dialog's, and becomes the
// message result unless one was already set.
int32_t TakingHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Returns 5 rather than 1, so that the test can tell the handler's own result from a plain
    // TRUE put in by the layer.
    RecordCall(window, message, wParam, lParam, 0);
    return 5;
}

struct TakenCase {
    const char* Name;
    UINT Message;
    WPARAM WParam;
    // Put into DWL_MSGRESULT before the call. With 0 there the handler's 5 is stored; with 9 there
    // the 9 stays, although the dialog procedure still returns 5.
    LONG ResultBefore;
    LONG ResultAfter;
};

const TakenCase TakenCases[] = {
    {"no result yet", WM_APP, 0, 0, 5},
    {"a result already set", WM_APP, 0, 9, 9},
    {"close command taken", WM_SYSCOMMAND, SC_CLOSE, 0, 5},
};

TEST(HandlerCalls, ANonzeroResultEndsTheProcessing)
{
    for (const TakenCase& row : TakenCases) {
        SCOPED_TRACE(row.Name);
        ResetWindowLayer();
        HWND dialog = CreateDialogWindow(0, "Taken", 10, 10, 100, 50, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0);
        ASSERT_TRUE(IsWindow(dialog));
        WindowRecord* record = FindWindowRecord(dialog);
        ASSERT_TRUE(record != 0);
        // Set directly in the record instead of through ShowModeless, which would show the dialog
        // and add its two start calls to the recording.
        record->Handler = TakingHandler;
        SetWindowLongA(dialog, DWL_MSGRESULT, row.ResultBefore);
        // Called directly, so that the value seen is the layer's own return, before the dialog
        // manager turns it into a message result.
        EXPECT_EQ(5, LayerDialogProc(dialog, row.Message, row.WParam, 0));
        EXPECT_EQ(row.ResultAfter, GetWindowLongA(dialog, DWL_MSGRESULT));
        // Matters for the third row: an SC_CLOSE that the handler takes must not go on to close
        // the dialog.
        EXPECT_TRUE(IsWindow(dialog)) << "the layer's own handling must not run";
        SequenceWindow = dialog;
        const Call expected[] = {
            Called(row.Message).To(TokenClock).WithParams(row.WParam, 0),
            {},
        };
        EXPECT_TRUE(CallsAre(expected, row.Name));
        record->Handler = 0;   // a handler that took WM_NCDESTROY would keep the record
        DestroyWindow(dialog);
    }
}

// A window without a record still hears its two start calls, but is neither registered nor shown.
TEST(HandlerCalls, ShowModelessShowsNoWindowWithoutARecord)
{
    ResetWindowLayer();
    // CreateOtherWindow makes a window that has no record, which is the case wanted here.
    HWND window = CreateOtherWindow();
    ASSERT_TRUE(IsWindow(window));
    SequenceWindow = window;
    ShowModeless(window, RecordingHandler);
    // With no record to give a show command, the size type told is SIZE_RESTORED.
    const Call expected[] = {
        Called(WM_INITDIALOG).To(TokenClock).WithParams(TokenClock, 0).When(WhileHidden),
        Called(WM_SIZE).To(TokenClock).WithFirst(SIZE_RESTORED).When(WhileHidden),
        {},
    };
    EXPECT_TRUE(CallsAre(expected, "ShowModeless without a record"));
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(0, WindowRecordCount());
    DestroyWindow(window);
}

// WM_NOTIFY goes on to the window's handler as it came: its lParam, which names the sender only
// through the NMHDR it points to, is never read, for another program can send any value in it.
// Here it is the address of a page that may not be read.
TEST(HandlerCalls, NotifyPassesOnWithoutReadingItsLParam)
{
    ResetWindowLayer();
    HWND dialog = CreateDialogWindow(0, "Notified", 10, 10, 100, 50, WS_POPUP | WS_CAPTION, 0);
    ASSERT_TRUE(IsWindow(dialog));
    WindowRecord* record = FindWindowRecord(dialog);
    ASSERT_TRUE(record != 0);
    // A committed page without access makes a read of even one byte fault, where an arbitrary
    // number might happen to point at readable memory and let the test pass.
    void* page = VirtualAlloc(NULL, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
    ASSERT_TRUE(page != NULL);
    record->Handler = RecordingHandler;
    SequenceWindow = dialog;
    const LPARAM unreadable = reinterpret_cast<LPARAM>(page);
    // The direct call keeps the bad pointer away from the platform's default processing. FALSE
    // says that the handler did not take the message.
    EXPECT_EQ(FALSE, LayerDialogProc(dialog, WM_NOTIFY, 1034, unreadable));
    const Call expected[] = {
        Called(WM_NOTIFY).To(TokenClock).WithParams(1034, unreadable),
        {},
    };
    EXPECT_TRUE(CallsAre(expected, "WM_NOTIFY"));
    // Cleared first, so that the messages of the destruction do not reach RecordingHandler.
    record->Handler = 0;
    DestroyWindow(dialog);
    VirtualFree(page, 0, MEM_RELEASE);
}

// ---- Activation ------------------------------------------------------------------------

struct ActivationCase {
    // The low word is the state, the high word tells whether the window is minimised.
    // MAKEWPARAM(WA_INACTIVE, 1) is 0x00010000: not zero as a whole, yet a deactivation, so
    // testing the whole value would get the last row wrong.
    WPARAM WParam;
    int32_t ActiveAfter;   // 1: ClockWindow, 0: none
};

const ActivationCase ActivationCases[] = {
    {WA_ACTIVE, 1},
    {WA_INACTIVE, 0},
    {WA_CLICKACTIVE, 1},
    {WA_INACTIVE, 0},
    {MAKEWPARAM(WA_ACTIVE, 1), 1},   // activated while minimised
    {MAKEWPARAM(WA_INACTIVE, 1), 0},
};

// From the second row on, each row flips the expected state, so a message that left ActiveDialog
// alone would be noticed.
TEST(Activation, ActiveDialogFollowsWmActivateWithoutTheHandler)
{
    ResetWindowLayer();
    BuildActiveClockWindow();
    for (const ActivationCase& row : ActivationCases) {
        SCOPED_TRACE(testing::Message() << "wParam 0x" << std::hex << row.WParam);
        // Building and activating have already left calls in the recording; without this the count
        // of 0 below could not hold.
        ClearCalls();
        EXPECT_EQ(FALSE, LayerDialogProc(ClockWindow, WM_ACTIVATE, row.WParam, 0));
        EXPECT_EQ(row.ActiveAfter ? ClockWindow : NULL, ActiveDialog);
        EXPECT_EQ(0u, RecordedCalls.size()) << DumpRecordedCalls();
    }
}

// Global because PumpUntil takes a condition without parameters.
HWND OtherWindow = 0;
int32_t OtherWindowTookActivation()
{
    // Waits for both sides: the platform must have moved the activation and the layer must have
    // dropped its ActiveDialog.
    return GetActiveWindow() == OtherWindow && ActiveDialog == 0;
}

// The same rule as above, but with WM_ACTIVATE sent by the platform as the activation moves
// between two real windows.
TEST(Activation, ActiveDialogAfterRealActivationAndDeactivation)
{
    ResetWindowLayer();
    BuildActiveClockWindow();
    EXPECT_EQ(ClockWindow, ActiveDialog);
    OtherWindow = CreateOtherWindow();
    ShowWindow(OtherWindow, SW_SHOW);
    SetForegroundWindow(OtherWindow);
    EXPECT_TRUE(PumpUntil(OtherWindowTookActivation, HungDeadline));
    EXPECT_EQ(0, ActiveDialog);
    SetForegroundWindow(ClockWindow);
    EXPECT_TRUE(PumpUntil(ClockWindowIsActive, HungDeadline));
    EXPECT_EQ(ClockWindow, ActiveDialog);
    EXPECT_EQ(0, CountRecordedCalls(WM_ACTIVATE)) << DumpRecordedCalls();
}

// ---- Close -----------------------------------------------------------------------------

// Closing: the handler sees the command, then WM_CLOSE (which clears RunFlag), and the
// window's destruction only after it.
const Call SystemCloseCalls[] = {
    Called(WM_SYSCOMMAND).To(TokenClock).When(RunFlagWas1),
    Called(WM_CLOSE).To(TokenClock).WithParams(0, 0).When(RunFlagWas1),
    Called(WM_WINDOWPOSCHANGING).To(TokenClock).When(RunFlagWas0).Optional(),
    Called(WM_WINDOWPOSCHANGED).To(TokenClock).When(RunFlagWas0).Optional(),
    Called(WM_NCACTIVATE).To(TokenClock).WithFirst(FALSE).When(RunFlagWas0).Optional(),
    Called(WM_ACTIVATEAPP).To(TokenClock).When(RunFlagWas0).Optional(),
    Called(WM_KILLFOCUS).To(TokenClock).When(RunFlagWas0).Optional(),
    Called(WM_DESTROY).To(TokenClock).When(RunFlagWas0),
    Called(WM_NCDESTROY).To(TokenClock).When(RunFlagWas0),
    {},
};

struct CloseCase {
    const char* Name;
    // SC_CLOSE is 0xF060. The second row sends 0xF06F, which the mask turns back into 0xF060, so
    // both must close the window.
    WPARAM Command;
};

// The layer looks at wParam AND 0xFFF0: the low four bits belong to the platform.
const CloseCase CloseCases[] = {
    {"SC_CLOSE", SC_CLOSE},
    {"SC_CLOSE with low bits", SC_CLOSE | 0x000F},
};

int32_t ClockWindowIsGone()
{
    // Works after the close because ClockWindow is not cleared when the window goes.
    return !IsWindow(ClockWindow);
}

// Takes the handle as it was before the close, so that an accidental change of ClockWindow is
// noticed as well.
void ExpectClosedAndGone(HWND oldWindow)
{
    EXPECT_EQ(0, RunFlag);
    EXPECT_FALSE(IsWindow(oldWindow));
    EXPECT_EQ(oldWindow, ClockWindow) << "ClockWindow keeps the old handle";
    EXPECT_EQ(0, OpenDialogCount);
    EXPECT_EQ(0, WindowRecordCount()) << "the records of the window and its bars are released";
}

TEST(Close, SystemCommandCloseClearsRunFlagBeforeDestroying)
{
    for (const CloseCase& row : CloseCases) {
        SCOPED_TRACE(row.Name);
        ResetWindowLayer();
        BuildActiveClockWindow();
        HWND oldWindow = ClockWindow;
        // Posted, not sent, so that it goes through PumpStep. One step must do the whole close:
        // the command, the WM_CLOSE to the handler and the destruction.
        PostMessageA(oldWindow, WM_SYSCOMMAND, row.Command, 0);
        EXPECT_EQ(0, PumpStep(10)) << "the step that handles the close returns OpenDialogCount 0";
        ExpectClosedAndGone(oldWindow);
        EXPECT_TRUE(CallsAre(SystemCloseCalls, row.Name));
    }
}

TEST(Close, AltF4ClosesThroughTheSystemCommand)
{
    ResetWindowLayer();
    BuildActiveClockWindow();
    HWND oldWindow = ClockWindow;
    // Alt+F4 as the keyboard delivers it: the default processing of WM_SYSKEYDOWN posts SC_CLOSE.
    PostMessageA(GetFocus() != 0 ? GetFocus() : oldWindow, WM_SYSKEYDOWN, VK_F4, 0x203E0001);
    // One step is not enough here: the key is handled first, and the SC_CLOSE that it posts comes
    // as a message of its own.
    EXPECT_TRUE(StepUntil(ClockWindowIsGone, HungDeadline));
    ExpectClosedAndGone(oldWindow);
    // Counted by hand because CountRecordedCalls goes by the kind alone, and other system commands
    // share it.
    int32_t closes = 0;
    for (const Call& call : RecordedCalls)
        if (call.Kind == WM_SYSCOMMAND && (call.First & 0xFFF0) == SC_CLOSE)
            closes++;
    EXPECT_EQ(1, closes) << DumpRecordedCalls();
}

// A WM_CLOSE that does not come through the system command: the handler returns 0, so the default
// dialog processing runs and answers it by posting WM_COMMAND IDCANCEL, which nothing acts on.
const Call OutsideCloseCalls[] = {
    Called(WM_CLOSE).To(TokenClock).WithParams(0, 0).When(RunFlagWas1),
    Called(WM_COMMAND).To(TokenClock).WithParams(IDCANCEL, 0).When(RunFlagWas0),
    {},
};

DWORD WINAPI SendCloseFromAnotherThread(void* window)
{
    DWORD_PTR result = 0;
    // Waits until the window's thread has answered, but no longer than HungDeadline, so a pump
    // that stops cannot hold this thread for good.
    SendMessageTimeoutA(static_cast<HWND>(window), WM_CLOSE, 0, 0, SMTO_NORMAL, HungDeadline, &result);
    return 0;
}

HANDLE SendingThread = 0;
int32_t SendingThreadEnded()
{
    // A timeout of 0 only asks whether the thread has ended, so the main thread keeps pumping in
    // the meantime.
    return WaitForSingleObject(SendingThread, 0) == WAIT_OBJECT_0;
}

// Both ways in are tried, as a posted message waits in the queue while a sent one is delivered
// straight to the window procedure.
TEST(Close, WmCloseFromElsewhereClearsRunFlagAndLeavesTheWindow)
{
    for (int32_t sent = 0; sent <= 1; sent++) {
        SCOPED_TRACE(sent ? "sent from another thread" : "posted");
        ResetWindowLayer();
        BuildActiveClockWindow();
        HWND window = ClockWindow;
        if (sent) {
            SendingThread = CreateThread(NULL, 0, SendCloseFromAnotherThread, window, 0, NULL);
            ASSERT_TRUE(SendingThread != 0);
            // A message sent from another thread is delivered only while this thread fetches
            // messages. Waiting for the sender without stepping would leave both threads waiting
            // for each other until the timeout.
            EXPECT_TRUE(StepUntil(SendingThreadEnded, HungDeadline));
            CloseHandle(SendingThread);
        } else {
            PostMessageA(window, WM_CLOSE, 0, 0);
            PumpStep(10);
        }
        EXPECT_EQ(0, RunFlag);
        // The default processing posts its IDCANCEL later than the WM_CLOSE. Ten more steps let it
        // arrive, so that the checks below show it closes nothing.
        for (int32_t step = 0; step < 10; step++)
            PumpStep(10);
        EXPECT_EQ(0, RunFlag);
        EXPECT_TRUE(IsWindow(window));
        EXPECT_TRUE(IsWindowVisible(window));
        EXPECT_EQ(1, OpenDialogCount);
        EXPECT_EQ(43, WindowRecordCount());
        EXPECT_TRUE(CallsAre(OutsideCloseCalls, sent ? "sent WM_CLOSE" : "posted WM_CLOSE"));
    }
}

// Closing a dialog that has an owner gives the owner its input back.
TEST(Close, SystemCloseEnablesTheOwner)
{
    ResetWindowLayer();
    HWND owner = CreateOtherWindow();
    ASSERT_TRUE(IsWindow(owner));
    // Disabled beforehand, since otherwise the owner would be enabled in the end whether or not
    // the close did anything.
    EnableWindow(owner, FALSE);
    HWND dialog = CreateDialogWindow(owner, "Owned", 10, 10, 100, 50, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0);
    ASSERT_TRUE(IsWindow(dialog));
    EXPECT_EQ(owner, GetWindow(dialog, GW_OWNER));
    const WindowRecord* record = FindWindowRecord(dialog);
    EXPECT_TRUE(record != 0 && record->Parent == owner) << "the record names the owner as the parent";
    PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(0, PumpStep(10));
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

// The close command closes a window of the layer whether or not it has a record.
TEST(Close, SystemCloseWithoutARecordStillCloses)
{
    ResetWindowLayer();
    BuildActiveClockWindow();
    HWND oldWindow = ClockWindow;
    // The bars' records go with the window's, as the count of 0 shows, but the windows themselves
    // live on.
    ReleaseWindowRecords(oldWindow);
    ASSERT_EQ(0, WindowRecordCount());
    PostMessageA(oldWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
    // The open dialogs are counted down without a record too; otherwise this step would still
    // return 1.
    EXPECT_EQ(0, PumpStep(10));
    EXPECT_FALSE(IsWindow(oldWindow));
    EXPECT_EQ(1, RunFlag) << "without its record the handler that clears RunFlag is not reached";
}

// A WM_NCDESTROY that another program posts or sends to the window while it still has its bars
// is not the window's end: the records stay, and with them the handler that a close needs.
TEST(Close, ForeignNcDestroyKeepsTheRecordsAndTheClose)
{
    for (int32_t sent = 0; sent <= 1; sent++) {
        SCOPED_TRACE(sent ? "sent" : "posted");
        ResetWindowLayer();
        BuildClockWindow(0);
        HWND window = ClockWindow;
        ASSERT_TRUE(IsWindow(window));
        FlushMessages(50);
        if (sent) {
            // Within one thread SendMessageA calls the window procedure directly, so this branch
            // needs no PumpStep.
            SendMessageA(window, WM_NCDESTROY, 0, 0);
        } else {
            PostMessageA(window, WM_NCDESTROY, 0, 0);
            PumpStep(10);
        }
        EXPECT_TRUE(IsWindow(window));
        EXPECT_EQ(43, WindowRecordCount());
        const WindowRecord* record = FindWindowRecord(window);
        EXPECT_TRUE(record != 0 && record->Handler == ClockWindowProc) << "the handler is gone";
        EXPECT_EQ(1, RunFlag);
        // A real close follows to show that the kept records still work: RunFlag is cleared only
        // if the handler is reached, and all 43 records must go this time.
        PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_EQ(0, PumpStep(10));
        ExpectClosedAndGone(window);
    }
}

// ---- DialogKeys ------------------------------------------------------------------------

struct DialogKeyCase {
    const char* Name;
    WPARAM Key;
    // The list carries no length; the empty Call at its end marks where it stops.
    const Call* Calls;
};

// IsDialogMessageA turns Escape into IDCANCEL; Enter asks for the default button first
// (DM_GETDEFID, answered by the default processing) and then sends IDOK.
const Call EscapeCalls[] = {
    Called(WM_GETDLGCODE).To(TokenClock).Optional(),
    Called(WM_COMMAND).To(TokenClock).WithParams(IDCANCEL, 0).When(RunFlagWas1),
    {},
};
const Call EnterCalls[] = {
    Called(WM_GETDLGCODE).To(TokenClock).Optional(),
    Called(DM_GETDEFID).To(TokenClock).Optional(),
    Called(WM_COMMAND).To(TokenClock).WithParams(IDOK, 0).When(RunFlagWas1),
    {},
};

const DialogKeyCase DialogKeyCases[] = {
    {"Escape", VK_ESCAPE, EscapeCalls},
    {"Enter", VK_RETURN, EnterCalls},
};

TEST(DialogKeys, EscapeAndEnterChangeNothing)
{
    for (const DialogKeyCase& row : DialogKeyCases) {
        SCOPED_TRACE(row.Name);
        ResetWindowLayer();
        BuildActiveClockWindow();
        HWND window = ClockWindow;
        ASSERT_EQ(window, ActiveDialog);
        // Keys go to the window with the focus, as from a keyboard, or to the clock window when
        // none has it.
        HWND target = GetFocus() != 0 ? GetFocus() : window;
        // The scan code belongs in bits 16 to 23 of lParam, above a repeat count of 1. For Escape,
        // scan code 1, that makes 0x00010001, and with the two top bits of a release 0xC0010001.
        UINT scan = MapVirtualKeyA(static_cast<UINT>(row.Key), MAPVK_VK_TO_VSC);
        PostMessageA(target, WM_KEYDOWN, row.Key, static_cast<LPARAM>(1 | (scan << 16)));
        PumpStep(10);
        EXPECT_TRUE(CallsAre(row.Calls, row.Name));
        // The key press has just led to a WM_COMMAND. It is dropped here, so that the count of 0
        // below speaks for the release alone.
        ClearCalls();
        PostMessageA(target, WM_KEYUP, row.Key, static_cast<LPARAM>(1 | (scan << 16) | 0xC0000000u));
        PumpStep(10);
        PumpFor(50);
        EXPECT_EQ(0, CountRecordedCalls(WM_COMMAND)) << DumpRecordedCalls();
        EXPECT_TRUE(IsWindow(window));
        EXPECT_TRUE(IsWindowVisible(window));
        EXPECT_EQ(1, RunFlag);
        EXPECT_EQ(1, OpenDialogCount);
    }
}

// ---- Focus -----------------------------------------------------------------------------

// Takes the activation to another window of the test and back.
void DeactivateClockWindow()
{
    OtherWindow = CreateOtherWindow();
    ShowWindow(OtherWindow, SW_SHOW);
    SetForegroundWindow(OtherWindow);
    // A failed ASSERT leaves this helper only; the test that called it is marked as failed but
    // goes on.
    ASSERT_TRUE(PumpUntil(OtherWindowTookActivation, HungDeadline)) << "the other window was not activated";
    // Lets the messages that trail the change of activation arrive before the caller looks at the
    // focus.
    PumpFor(50);
}

void ReactivateClockWindow()
{
    SetForegroundWindow(ClockWindow);
    ASSERT_TRUE(PumpUntil(ClockWindowIsActive, HungDeadline)) << "the clock window was not activated again";
    PumpFor(50);
}

// The handler's part is seen at WM_NCACTIVATE: the focus before and after the handler ran.
const HandlerFocus* FindActivation(WPARAM active)
{
    // RecordedFocus runs parallel to RecordedCalls, so the index of a call finds its focus entry.
    // The two activation flags are compared as zero or not zero, since any nonzero wParam means
    // active.
    for (size_t index = 0; index < RecordedCalls.size(); index++)
        if (RecordedCalls[index].Kind == WM_NCACTIVATE && (RecordedCalls[index].First != 0) == (active != 0))
            return &RecordedFocus[index];
    return 0;
}

TEST(Focus, BarFocusComesBackAfterReactivation)
{
    ResetWindowLayer();
    BuildActiveClockWindow();
    HWND bar = GetDlgItem(ClockWindow, 1034);
    ASSERT_TRUE(bar != 0);
    SetFocus(bar);
    // Lets the effects of the focus change settle, so that the assertion below sees where the
    // focus stays.
    FlushMessages(50);
    ASSERT_EQ(bar, GetFocus());

    DeactivateClockWindow();
    // The handler notes the focus when it hears of the deactivation; by the time the other window
    // is active, GetFocus no longer gives the bar.
    EXPECT_EQ(bar, SavedFocus);
    EXPECT_EQ(0, ActiveDialog);
    EXPECT_NE(bar, GetFocus());
    // Keeps FindActivation from returning an activation left over from the build.
    ClearCalls();

    ReactivateClockWindow();
    EXPECT_EQ(bar, GetFocus());
    // The saved handle is used once and cleared, so it cannot be given the focus again at a later
    // activation.
    EXPECT_EQ(0, SavedFocus);
    EXPECT_EQ(ClockWindow, ActiveDialog);
    const HandlerFocus* activation = FindActivation(TRUE);
    ASSERT_TRUE(activation != 0) << DumpRecordedCalls();
    // Before and after together tie the change to the handler. Looking at GetFocus alone would
    // also pass if the platform had moved the focus back.
    EXPECT_NE(bar, activation->Before);
    EXPECT_EQ(bar, activation->After) << "the handler gives the focus back on WM_NCACTIVATE";
}

TEST(Focus, NoFocusAtDeactivationSetsNoneOnReactivation)
{
    ResetWindowLayer();
    BuildActiveClockWindow();
    // Leaves the window active with no focus in it, so the handler finds 0 to save.
    SetFocus(NULL);
    FlushMessages(50);
    ASSERT_EQ(0, GetFocus());
    SavedFocus = reinterpret_cast<HWND>(static_cast<intptr_t>(0xDEADBEEF));   // must be overwritten with 0

    DeactivateClockWindow();
    EXPECT_EQ(0, SavedFocus);
    EXPECT_EQ(0, ActiveDialog);
    ClearCalls();

    ReactivateClockWindow();
    EXPECT_EQ(0, SavedFocus);
    const HandlerFocus* activation = FindActivation(TRUE);
    ASSERT_TRUE(activation != 0) << DumpRecordedCalls();
    EXPECT_EQ(activation->Before, activation->After) << "the handler must call no SetFocus";
    // Where the focus ends up is the platform's choice: its default dialog processing hands the
    // focus that the dialog itself receives on to the first bar (1011 under Wine 8 and Wine 10).
}

// ---- CreationFailure -------------------------------------------------------------------

int32_t ThreadWindowsShown = 0;
BOOL CALLBACK CountShownWindow(HWND window, LPARAM)
{
    if (IsWindowVisible(window))
        ThreadWindowsShown++;
    // TRUE asks for the next window; FALSE would end the enumeration early and the count would be
    // too low.
    return TRUE;
}

TEST(CreationFailure, BuildWithoutAWindowShowsNothing)
{
    ResetWindowLayer();
    RefuseDialogCreation();
    EXPECT_EQ(0, BuildClockWindow(0));
    // Undone straight after the build, before the checks, so that later tests can create dialogs
    // again.
    AllowDialogCreation();
    EXPECT_EQ(0, ClockWindow);
    EXPECT_EQ(0, WindowRecordCount());
    // RunFlag is set even though there is no window, so it cannot tell a failed build; the
    // returned 0 and ClockWindow do.
    EXPECT_EQ(1, RunFlag);
    EXPECT_EQ(0, OpenDialogCount);
    ThreadWindowsShown = 0;
    // Asks the platform for this thread's top-level windows, which also finds one that the layer's
    // own counts had missed.
    EnumThreadWindows(GetCurrentThreadId(), CountShownWindow, 0);
    EXPECT_EQ(0, ThreadWindowsShown);
}

// Every step runs with window 0, and the handler hears its two start calls with window 0.
const Call BuildCallsWithoutWindow[] = {
    Called(CallCreateDialogWindow).WithParams(ClockStyle, ClockExStyle).WithText("Quorvale"),
    Called(CallAddSegmentBars),
    Called(CallGetModuleHandleA).WithSecond(0),
    Called(CallLoadIconA).WithFirst(TokenModule).WithText("0L"),
    Called(WM_SETICON).WithParams(ICON_BIG, TokenIcon),
    Called(CallInitSegmentBars),
    Called(CallShowModeless).WithFirst(ClockHandler).When(RunFlagWas1),
    Called(WM_INITDIALOG).WithParams(0, 0),
    Called(WM_SIZE).WithParams(SIZE_RESTORED, 0),
    {},
};

// No step is skipped when the creation fails: the icon message and the bars' initialisation go out
// to window 0, and RunFlag is set before ShowModeless just as in a normal build.
TEST(CreationFailure, EveryStepRunsWithWindowZero)
{
    ResetWindowLayer();
    RefuseDialogCreation();
    StartCallRecording();
    BuildClockWindow(0);
    StopCallRecording();
    AllowDialogCreation();
    EXPECT_EQ(0, ClockWindow);
    EXPECT_TRUE(CallsAre(BuildCallsWithoutWindow, "build without a window"));
}

// The result of 255 tells a caller that no window came up, as opposed to the 0 returned after an
// ordinary close.
TEST(CreationFailure, ClockMainReturns255)
{
    ResetWindowLayer();
    RefuseDialogCreation();
    EXPECT_EQ(255, ClockMain(GetModuleHandleA(NULL), 0, "", SW_SHOWNORMAL));
    AllowDialogCreation();
    EXPECT_EQ(0, ClockWindow);
    EXPECT_EQ(0, WindowRecordCount());
}

// The whole main function against a close that comes from the queue, as the user's would.
void CALLBACK PostCloseCommand(HWND, UINT, UINT_PTR timer, DWORD)
{
    // A timer repeats until it is killed, so it is stopped at its first call. Having been set
    // without a window, it is named by its number alone.
    KillTimer(NULL, timer);
    PostMessageA(ClockWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
}

TEST(Close, ClockMainReturns0AfterTheClose)
{
    ResetWindowLayer();
    // Has to be set before ClockMain, which does not return until the window has closed. The timer
    // belongs to no window, so ClockMain's own message loop delivers it, after the window has been
    // built.
    SetTimer(NULL, 0, 300, PostCloseCommand);
    EXPECT_EQ(0, ClockMain(GetModuleHandleA(NULL), 0, "", SW_SHOWNORMAL));
    EXPECT_EQ(0, RunFlag);
    EXPECT_FALSE(IsWindow(ClockWindow));
    EXPECT_EQ(0, WindowRecordCount());
}

}   // namespace
