// The clock's window as a user sees it, written out here independently of the program's own
// constants: its caption, its styles, its dialog font, the dialog's place on the screen and the
// size of its client area, in dialog units of that font. The window tests, the observer and
// OutsideViewTests.py and CloseTests.py read them from here (tests/support/ReadExpected.py).
#pragma once
#include <cstdint>

static const char ExpectedCaption[] = "Quorvale";

enum : uint32_t {
    // Popup, visible, clip siblings, caption (border and dialog frame), system menu, modal frame,
    // dialog font, no failure on create, 3D look; no minimise or maximise box, no sizing frame.
    ExpectedWindowStyle = 0x94C800D4,
    ExpectedWindowExStyle = 0x00010000,   // WS_EX_CONTROLPARENT, as the template gives it
    // The extended style that another program reads from the shown window: the template's, with
    // WS_EX_DLGMODALFRAME, which the dialog manager adds for the modal frame, and
    // WS_EX_WINDOWEDGE, which the window manager adds for a window with a caption.
    ExpectedShownWindowExStyle = 0x00010101,
};

// The dialog font: 8-point "MS Sans Serif", normal weight (400), not italic, character set 0.
static const char ExpectedFontFace[] = "MS Sans Serif";

enum {
    ExpectedFontPoints = 8,
    ExpectedFontWeight = 400,
    ExpectedFontItalic = 0,
    ExpectedFontCharSet = 0,
    ExpectedWindowX = 99,
    ExpectedWindowY = 90,
    ExpectedWindowWidth = 762,
    ExpectedWindowHeight = 208,
};
