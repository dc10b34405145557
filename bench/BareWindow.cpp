// What the bare programs share: an in-memory dialog template with the clock window's
// frame, size and font.
#include "bench/BareWindow.h"

enum : DWORD {
    // The clock window's style without WS_VISIBLE: caption, system menu, modal frame.
    BareStyle = 0x84C800D4,
    BareX = 99,
    BareY = 90,
    BareWidth = 762,
    BareHeight = 208,
};

static int32_t PutText(WORD* words, int32_t at, const char* text)
{
    for (; *text != 0; text++)
        words[at++] = static_cast<BYTE>(*text);
    words[at++] = 0;
    return at;
}

void BuildBareTemplate(BareTemplate* bareTemplate, const char* caption)
{
    WORD* words = bareTemplate->Words;
    ZeroMemory(bareTemplate, sizeof *bareTemplate);
    words[0] = LOWORD(BareStyle);
    words[1] = HIWORD(BareStyle);
    // words 2..4: no extended style, no items
    words[5] = BareX;
    words[6] = BareY;
    words[7] = BareWidth;
    words[8] = BareHeight;
    // words 9 and 10: no menu, the predefined dialog class
    int32_t at = PutText(words, 11, caption);
    words[at++] = 8;
    PutText(words, at, "MS Sans Serif");
}

HWND CreateBareDialog(const char* caption, DLGPROC procedure)
{
    static BareTemplate bareTemplate;
    BuildBareTemplate(&bareTemplate, caption);
    return CreateDialogIndirectParamA(GetModuleHandleA(NULL), reinterpret_cast<LPCDLGTEMPLATEA>(&bareTemplate), 0,
                                      procedure, 0);
}
