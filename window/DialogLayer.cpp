// The window layer's dialogs.
#include "window/DialogLayer.h"

#include <cstring>

#include "window/ProcessDefaults.h"

HWND ActiveDialog = 0;
int32_t OpenDialogCount = 0;

enum : DWORD {
    AddedStyles = DS_SETFONT | DS_NOFAILCREATE | DS_3DLOOK,   // 0x54
    RemovedStyles = WS_VISIBLE | DS_SYSMODAL,                 // 0x10000002
    RepaintNow = RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW,
};

static void PutWord(BYTE* bytes, int32_t offset, WORD value)
{
    std::memcpy(bytes + offset, &value, sizeof value);
}

static void PutLong(BYTE* bytes, int32_t offset, DWORD value)
{
    std::memcpy(bytes + offset, &value, sizeof value);
}

void BuildDialogTemplate(DialogTemplate* dialogTemplate, int32_t x, int32_t y, int32_t width, int32_t height,
                         DWORD style, DWORD extendedStyle)
{
    // The byte offsets of DLGTEMPLATEEX's fields dlgVer, signature, helpID, exStyle, style, cDlgItems, x, y,
    // cx, cy, menu, windowClass and title, of the font's pointsize, weight, italic and charset, and of its typeface.
    enum {
        VersionOffset = 0,
        SignatureOffset = 2,
        HelpIdOffset = 4,
        ExtendedStyleOffset = 8,
        StyleOffset = 12,
        ItemCountOffset = 16,
        XOffset = 18,
        YOffset = 20,
        WidthOffset = 22,
        HeightOffset = 24,
        MenuOffset = 26,
        ClassOffset = 28,
        TitleOffset = 30,
        FontOffset = 34,
        FaceOffset = 40,
        FaceUnits = 14
    };
    const DialogFontDefaults& font = Defaults->DialogFont;
    BYTE* bytes = reinterpret_cast<BYTE*>(dialogTemplate->Words);
    std::memset(bytes, 0, DialogTemplateSize);
    PutWord(bytes, VersionOffset, 1);
    PutWord(bytes, SignatureOffset, 0xFFFF);
    PutLong(bytes, HelpIdOffset, 0);
    PutLong(bytes, ExtendedStyleOffset, extendedStyle);
    PutLong(bytes, StyleOffset, style);
    PutWord(bytes, ItemCountOffset, 0);   // the bars are added as child windows afterwards
    PutWord(bytes, XOffset, static_cast<WORD>(x));
    PutWord(bytes, YOffset, static_cast<WORD>(y));
    PutWord(bytes, WidthOffset, static_cast<WORD>(width));
    PutWord(bytes, HeightOffset, static_cast<WORD>(height));
    PutWord(bytes, MenuOffset, 0);    // no menu
    PutWord(bytes, ClassOffset, 0);   // the predefined dialog class
    PutWord(bytes, TitleOffset, L' ');
    PutWord(bytes, TitleOffset + 2, 0);
    PutWord(bytes, FontOffset, static_cast<WORD>(font.PointSize));
    PutWord(bytes, FontOffset + 2, static_cast<WORD>(font.Weight));
    bytes[FontOffset + 4] = static_cast<BYTE>(font.Italic);
    bytes[FontOffset + 5] = static_cast<BYTE>(font.CharSet);
    // The face is ASCII; it and its terminating 0 fill the rest of the template.
    for (int32_t unit = 0; unit < FaceUnits - 1 && font.Face[unit] != 0; unit++)
        PutWord(bytes, FaceOffset + 2 * unit, static_cast<BYTE>(font.Face[unit]));
}

static int32_t ShowCommandForStyle(DWORD style)
{
    if (style & WS_MAXIMIZE)
        return SW_MAXIMIZE;
    if (style & WS_MINIMIZE)
        return SW_MINIMIZE;
    return SW_SHOW;
}

HWND CreateDialogWindow(HWND parent, const char* caption, int32_t x, int32_t y, int32_t width, int32_t height,
                        DWORD style, DWORD extendedStyle)
{
    DWORD templateStyle = (style | AddedStyles) & ~static_cast<DWORD>(RemovedStyles);
    DialogTemplate dialogTemplate = {};
    BuildDialogTemplate(&dialogTemplate, x, y, width, height, templateStyle, extendedStyle);
    HWND handle = CreateDialogIndirectParamA(Defaults->Instance, reinterpret_cast<LPCDLGTEMPLATEA>(&dialogTemplate),
                                             parent, LayerDialogProc, 0);
    if (handle == 0)
        return 0;
    SetWindowTextA(handle, caption);
    WindowRecord* record = AddWindowRecord(handle, parent, RecordDialogUnits | RecordDialog, KindDialog);
    if (record == 0)
        return 0;
    record->Style = templateStyle;
    record->ShowCommand = ShowCommandForStyle(templateStyle);
    record->Font = reinterpret_cast<HFONT>(SendMessageA(handle, WM_GETFONT, 0, 0));
    return handle;
}

static WPARAM SizeTypeForShowCommand(int32_t showCommand)
{
    if (showCommand == SW_MAXIMIZE)
        return SIZE_MAXIMIZED;
    if (showCommand == SW_MINIMIZE)
        return SIZE_MINIMIZED;
    return SIZE_RESTORED;
}

void ShowModeless(HWND window, WindowHandler handler)
{
    WindowRecord* record = FindWindowRecord(window);
    if (handler != 0) {
        RECT client = {0, 0, 0, 0};
        GetClientRect(window, &client);
        WPARAM sizeType = record != 0 ? SizeTypeForShowCommand(record->ShowCommand) : SIZE_RESTORED;
        handler(window, WM_INITDIALOG, reinterpret_cast<WPARAM>(window), 0);
        handler(window, WM_SIZE, sizeType, MAKELONG(client.right - client.left, client.bottom - client.top));
    }
    if (record == 0)
        return;
    record->Handler = handler;
    record->Flags |= RecordShown;
    ShowWindow(window, record->ShowCommand);
    int32_t show = record->ShowCommand;
    if (show != SW_HIDE && show != SW_SHOWMINIMIZED && show != SW_MINIMIZE)
        RedrawWindow(window, NULL, NULL, RepaintNow);
}

void EndDialogWindow(HWND window)
{
    SendMessageA(window, WM_CLOSE, 0, 0);
    HWND owner = reinterpret_cast<HWND>(GetWindowLongPtrA(window, GWLP_HWNDPARENT));
    BOOL ownerWasDisabled = FALSE;
    if (owner != 0)
        ownerWasDisabled = EnableWindow(owner, TRUE);
    if (!DestroyWindow(window) && owner != 0 && ownerWasDisabled)
        EnableWindow(owner, FALSE);
}

// A notification goes first to a handler of the control it comes from; 1 when one took it.
static int32_t OfferToControl(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* record = FindWindowRecord(control);
    if (record == 0 || record->Handler == 0)
        return 0;
    return record->Handler(control, message, wParam, lParam) != 0;
}

static INT_PTR OfferToHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int32_t* handled)
{
    *handled = 0;
    WindowRecord* record = FindWindowRecord(window);
    if (record == 0 || record->Handler == 0)
        return FALSE;
    int32_t result = record->Handler(window, message, wParam, lParam);
    if (result == 0)
        return FALSE;
    if (GetWindowLongPtrA(window, DWLP_MSGRESULT) == 0)
        SetWindowLongPtrA(window, DWLP_MSGRESULT, result);
    *handled = 1;
    return result;
}

static INT_PTR LayerOwnHandling(HWND window, UINT message, WPARAM wParam)
{
    if (message == WM_NCDESTROY) {
        // The platform destroys the child controls before it sends this; one that another
        // program posts to a window that still has its bars must not take the handler away.
        if (GetWindow(window, GW_CHILD) == 0)
            ReleaseWindowRecords(window);
        // TRUE keeps the dialog manager from freeing the dialog's own font, released with the process.
        return TRUE;
    }
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
        return FALSE;   // no colours of our own: the system's apply
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
        EndDialogWindow(window);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK LayerDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        OpenDialogCount += 1;
        return FALSE;
    case WM_DESTROY:
        OpenDialogCount -= 1;
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_ACTIVE || LOWORD(wParam) == WA_CLICKACTIVE)
            ActiveDialog = window;
        else if (LOWORD(wParam) == WA_INACTIVE)
            ActiveDialog = 0;
        return FALSE;
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_COMMAND:
        if (OfferToControl(reinterpret_cast<HWND>(lParam), message, wParam, lParam))
            return TRUE;
        break;
    case WM_NOTIFY:
        // No control of ours sends WM_NOTIFY, so no handler can be found; lParam is not
        // dereferenced, since another program can send any value in it.
        break;
    }
    int32_t handled;
    INT_PTR result = OfferToHandler(window, message, wParam, lParam, &handled);
    if (handled)
        return result;
    return LayerOwnHandling(window, message, wParam);
}
