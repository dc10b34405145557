// The clock's window as a user sees it, written out here independently of the program's own
// constants: the dialog's place on the screen and the size of its client area, in dialog units
// of its font (8-point "MS Sans Serif"). The window tests and OutsideViewTests.py read them from
// here (tests/support/ReadExpected.py).
#pragma once

enum {
    ExpectedWindowX = 99,
    ExpectedWindowY = 90,
    ExpectedWindowWidth = 762,
    ExpectedWindowHeight = 208,
};
