// The window layer's dialogs (window/DialogLayer.cpp, with the records of window/WindowRecords.cpp
// that it keeps) against the real dialog manager: the template it builds, the creation of a
// dialog, ShowModeless and the handler's calls, the active dialog, and the dialog keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/ExpectedBars.h"
#include "tests/window/WindowTestSupport.h"
#include "window/ClockWindow.h"
#include "window/DialogLayer.h"
#include "window/MessagePump.h"
#include "window/SegmentBars.h"
#include "window/WindowRecords.h"

namespace {

// ---- Template ------------------------------------------------------------------------------

struct TemplateField {
    int32_t Offset;
    int32_t Width;   // bytes
    uint32_t Value;
    std::string Name;
};

// One field a line, in the order of the template's bytes, with the clock window's caption left to
// SetWindowTextA (a single space in the template), its place, size, styles and font from
// tests/support/ExpectedWindow.h; the typeface's 14 units are the face's characters and its 0s.
std::vector<TemplateField> ClockTemplateFields()
{
    std::vector<TemplateField> fields = {
        {0, 2, 1, "dlgVer"},
        {2, 2, 0xFFFF, "signature"},
        {4, 4, 0, "helpID"},
        {8, 4, ExpectedWindowExStyle, "exStyle"},
        {12, 4, ClockTemplateStyle, "style"},
        {16, 2, 0, "cDlgItems"},
        {18, 2, ExpectedWindowX, "x"},
        {20, 2, ExpectedWindowY, "y"},
        {22, 2, ExpectedWindowWidth, "cx"},
        {24, 2, ExpectedWindowHeight, "cy"},
        {26, 2, 0, "menu"},
        {28, 2, 0, "windowClass"},
        {30, 2, 0x0020, "title[0]"},
        {32, 2, 0, "title[1]"},
        {34, 2, ExpectedFontPoints, "pointsize"},
        {36, 2, ExpectedFontWeight, "weight"},
        {38, 1, ExpectedFontItalic, "italic"},
        {39, 1, ExpectedFontCharSet, "charset"},
    };
    size_t length = std::strlen(ExpectedFontFace);
    for (int32_t unit = 0; unit < 14; unit++) {
        uint32_t character = static_cast<size_t>(unit) < length ? static_cast<BYTE>(ExpectedFontFace[unit]) : 0;
        fields.push_back({40 + 2 * unit, 2, character, "typeface[" + std::to_string(unit) + "]"});
    }
    return fields;
}

uint32_t ReadField(const BYTE* bytes, const TemplateField& field)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes + field.Offset, static_cast<size_t>(field.Width));
    return value;
}

// The template as the clock window's build hands it to the dialog manager, field by field; and
// the same fields built again over storage that holds a sentinel, so that an unwritten byte shows.
// The dialog manager is refused the window: this suite does not hold the desktop, and a shown
// window captioned as the clock's would be taken for a clock by the outside tests running beside it.
TEST(Template, ClockWindowTemplateFieldByField)
{
    ASSERT_EQ(68u, sizeof(DialogTemplate));
    ASSERT_EQ(68u, sizeof GivenDialogTemplate);
    ASSERT_EQ(0u, alignof(DialogTemplate) % 4) << "the template must be DWORD-aligned";
    ResetWindowLayer();
    std::memset(GivenDialogTemplate, 0, sizeof GivenDialogTemplate);
    RefuseDialogCreation();
    BuildClockWindow(0);
    AllowDialogCreation();
    ASSERT_EQ(0, ClockWindow) << "the refused window was made";
    int32_t next = 0;
    for (const TemplateField& field : ClockTemplateFields()) {
        ASSERT_EQ(next, field.Offset) << "the table must cover every byte; gap before " << field.Name;
        EXPECT_EQ(field.Value, ReadField(GivenDialogTemplate, field)) << field.Name << " at offset " << field.Offset;
        next = field.Offset + field.Width;
    }
    EXPECT_EQ(68, next);

    DialogTemplate dialogTemplate;
    std::memset(&dialogTemplate, 0xCD, sizeof dialogTemplate);
    BuildDialogTemplate(&dialogTemplate, ExpectedWindowX, ExpectedWindowY, ExpectedWindowWidth, ExpectedWindowHeight,
                        ClockTemplateStyle, ExpectedWindowExStyle);
    EXPECT_EQ(0, std::memcmp(&dialogTemplate, GivenDialogTemplate, sizeof dialogTemplate))
        << "a byte of the template is not written";
}

TEST(Template, PositionAndSizeAreSigned16BitWords)
{
    DialogTemplate dialogTemplate;
    std::memset(&dialogTemplate, 0xCD, sizeof dialogTemplate);
    BuildDialogTemplate(&dialogTemplate, -5, -1, 32767, 1, WS_POPUP, 0);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&dialogTemplate);
    const TemplateField fields[] = {
        {18, 2, 0xFFFB, "x"}, {20, 2, 0xFFFF, "y"},       {22, 2, 0x7FFF, "cx"},
        {24, 2, 1, "cy"},     {12, 4, WS_POPUP, "style"}, {8, 4, 0, "exStyle"},
    };
    for (const TemplateField& field : fields)
        EXPECT_EQ(field.Value, ReadField(bytes, field)) << field.Name;
}

// ---- DialogCreation ------------------------------------------------------------------------

struct CreationCase {
    DWORD Style;
    DWORD TemplateStyle;
    int32_t ShowCommand;
};

// The layer always adds DS_SETFONT | DS_NOFAILCREATE | DS_3DLOOK and removes WS_VISIBLE | DS_SYSMODAL.
const CreationCase CreationCases[] = {
    {ExpectedWindowStyle, ClockTemplateStyle, SW_SHOW},
    {WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SYSMODAL, WS_POPUP | WS_CAPTION | 0x54, SW_SHOW},
    {WS_POPUP | WS_CAPTION | DS_SETFONT, WS_POPUP | WS_CAPTION | 0x54, SW_SHOW},
    {WS_POPUP | WS_CAPTION | WS_MINIMIZE, WS_POPUP | WS_CAPTION | WS_MINIMIZE | 0x54, SW_MINIMIZE},
    {WS_POPUP | WS_CAPTION | WS_MAXIMIZE, WS_POPUP | WS_CAPTION | WS_MAXIMIZE | 0x54, SW_MAXIMIZE},
    {WS_POPUP | WS_CAPTION | WS_MAXIMIZE | WS_MINIMIZE, WS_POPUP | WS_CAPTION | WS_MAXIMIZE | WS_MINIMIZE | 0x54,
     SW_MAXIMIZE},
};

TEST(DialogCreation, HiddenCaptionedAndRecorded)
{
    for (const CreationCase& row : CreationCases) {
        SCOPED_TRACE(testing::Message() << "style 0x" << std::hex << row.Style);
        ResetWindowLayer();
        HWND window = CreateDialogWindow(0, "Caption text", 10, 10, 100, 50, row.Style, ExpectedWindowExStyle);
        ASSERT_TRUE(IsWindow(window));
        EXPECT_FALSE(IsWindowVisible(window));
        char caption[32] = "";
        GetWindowTextA(window, caption, sizeof caption);
        EXPECT_STREQ("Caption text", caption);
        EXPECT_EQ(1, OpenDialogCount);
        EXPECT_EQ(0, GetWindowLongA(window, GWL_STYLE) & (WS_VISIBLE | DS_SYSMODAL));
        const WindowRecord* record = FindWindowRecord(window);
        ASSERT_TRUE(record != 0);
        EXPECT_EQ(1, WindowRecordCount());
        EXPECT_EQ(0, record->Parent);
        EXPECT_EQ(static_cast<uint32_t>(RecordDialogUnits | RecordDialog), record->Flags);
        EXPECT_EQ(KindDialog, record->Kind);
        EXPECT_EQ(row.TemplateStyle, record->Style);
        EXPECT_EQ(row.ShowCommand, record->ShowCommand);
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)), record->Font);
        EXPECT_TRUE(record->Font != 0) << "DS_SETFONT makes the dialog manager create the template's font";
        LOGFONTA font = {};
        ASSERT_NE(0, GetObjectA(record->Font, sizeof font, &font));
        EXPECT_STREQ(ExpectedFontFace, font.lfFaceName);
        HDC screen = GetDC(NULL);
        EXPECT_EQ(-MulDiv(ExpectedFontPoints, GetDeviceCaps(screen, LOGPIXELSY), 72), font.lfHeight)
            << ExpectedFontPoints << " points";
        ReleaseDC(NULL, screen);
        EXPECT_EQ(ExpectedFontWeight, font.lfWeight);
        EXPECT_EQ(ExpectedFontItalic, font.lfItalic);
        // Not font.lfCharSet: the dialog manager of Wine 8 and of Wine 10 creates the font with
        // DEFAULT_CHARSET (1) whatever the template's charset byte says (this test saw 1 on both
        // for a template with 0).
        EXPECT_NE(0, GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
        EXPECT_TRUE(record->Handler == 0);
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
    AddScrollBar(first, 2001, 0, 0, 10, 40, 0);
    AddScrollBar(second, 2001, 0, 0, 10, 40, 0);
    ASSERT_EQ(4, WindowRecordCount());
    EXPECT_EQ(2, OpenDialogCount);
    DestroyWindow(first);
    EXPECT_EQ(1, OpenDialogCount);
    EXPECT_EQ(2, WindowRecordCount());
    EXPECT_TRUE(FindWindowRecord(second) != 0);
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
    EXPECT_TRUE(AddWindowRecord(window, 0, 0, KindDialog) != 0);
    EXPECT_TRUE(AddWindowRecord(window, 0, 0, KindDialog) == 0);
    EXPECT_TRUE(AddWindowRecord(0, 0, 0, KindDialog) == 0);
    EXPECT_EQ(1, WindowRecordCount());
    ReleaseWindowRecords(window);
    EXPECT_EQ(0, WindowRecordCount());
    DestroyWindow(window);
}

// ---- HandlerCalls --------------------------------------------------------------------------

struct ShowCase {
    DWORD Style;
    WPARAM SizeType;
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
        SequenceWindow = dialog;
        ShowModeless(dialog, RecordingHandler);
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
    RecordCall(window, message, wParam, lParam, 0);
    return 5;
}

struct TakenCase {
    const char* Name;
    UINT Message;
    WPARAM WParam;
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
        record->Handler = TakingHandler;
        SetWindowLongA(dialog, DWL_MSGRESULT, row.ResultBefore);
        EXPECT_EQ(5, LayerDialogProc(dialog, row.Message, row.WParam, 0));
        EXPECT_EQ(row.ResultAfter, GetWindowLongA(dialog, DWL_MSGRESULT));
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
    HWND window = CreateOtherWindow();
    ASSERT_TRUE(IsWindow(window));
    SequenceWindow = window;
    ShowModeless(window, RecordingHandler);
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
    void* page = VirtualAlloc(NULL, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
    ASSERT_TRUE(page != NULL);
    record->Handler = RecordingHandler;
    SequenceWindow = dialog;
    const LPARAM unreadable = reinterpret_cast<LPARAM>(page);
    const int32_t sender = ExpectedBarId(3, 4);
    EXPECT_EQ(FALSE, LayerDialogProc(dialog, WM_NOTIFY, sender, unreadable));
    const Call expected[] = {
        Called(WM_NOTIFY).To(TokenClock).WithParams(sender, unreadable),
        {},
    };
    EXPECT_TRUE(CallsAre(expected, "WM_NOTIFY"));
    record->Handler = 0;
    DestroyWindow(dialog);
    VirtualFree(page, 0, MEM_RELEASE);
}

// ---- Activation ----------------------------------------------------------------------------

struct ActivationCase {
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

TEST(Activation, ActiveDialogFollowsWmActivateWithoutTheHandler)
{
    ResetWindowLayer();
    BuildActiveClockWindow();
    for (const ActivationCase& row : ActivationCases) {
        SCOPED_TRACE(testing::Message() << "wParam 0x" << std::hex << row.WParam);
        ClearCalls();
        EXPECT_EQ(FALSE, LayerDialogProc(ClockWindow, WM_ACTIVATE, row.WParam, 0));
        EXPECT_EQ(row.ActiveAfter ? ClockWindow : NULL, ActiveDialog);
        EXPECT_EQ(0u, RecordedCalls.size()) << DumpRecordedCalls();
    }
}

TEST(Activation, ActiveDialogAfterRealActivationAndDeactivation)
{
    ResetWindowLayer();
    BuildActiveClockWindow();
    EXPECT_EQ(ClockWindow, ActiveDialog);
    DeactivateClockWindow();
    EXPECT_EQ(0, ActiveDialog);
    ReactivateClockWindow();
    EXPECT_EQ(ClockWindow, ActiveDialog);
    EXPECT_EQ(0, CountRecordedCalls(WM_ACTIVATE)) << DumpRecordedCalls();
}

// ---- DialogKeys ----------------------------------------------------------------------------

struct DialogKeyCase {
    const char* Name;
    WPARAM Key;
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
        HWND target = GetFocus() != 0 ? GetFocus() : window;
        UINT scan = MapVirtualKeyA(static_cast<UINT>(row.Key), MAPVK_VK_TO_VSC);
        PostMessageA(target, WM_KEYDOWN, row.Key, static_cast<LPARAM>(1 | (scan << 16)));
        PumpStep(ExpectedPumpSleep);
        EXPECT_TRUE(CallsAre(row.Calls, row.Name));
        ClearCalls();
        PostMessageA(target, WM_KEYUP, row.Key, static_cast<LPARAM>(1 | (scan << 16) | 0xC0000000u));
        PumpStep(ExpectedPumpSleep);
        PumpFor(50);
        EXPECT_EQ(0, CountRecordedCalls(WM_COMMAND)) << DumpRecordedCalls();
        EXPECT_TRUE(IsWindow(window));
        EXPECT_TRUE(IsWindowVisible(window));
        EXPECT_EQ(1, RunFlag);
        EXPECT_EQ(1, OpenDialogCount);
    }
}

}   // namespace
