// DialogUnits: the pixels that a rectangle in dialog units takes for a dialog font, worked out
// from the font itself as the dialog manager's rule has it: the base units are the font's
// average width of the 52 letters A..Z a..z (rounded) and its height, and a dialog unit is a
// quarter of the first and an eighth of the second. It looks at no window.
//
// DialogUnits FACE POINTS X Y WIDTH HEIGHT
// prints "dialogunits basex=.. basey=.. left=.. top=.. width=.. height=..", exit code 0, or 2
// for a bad command line.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

static int Pixels(int units, int baseUnit, int parts)
{
    return MulDiv(units, baseUnit, parts);
}

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: DialogUnits FACE POINTS X Y WIDTH HEIGHT\n");
        return 2;
    }
    int points = std::atoi(argv[2]);
    HDC screen = GetDC(NULL);
    HFONT font =
        CreateFontA(-MulDiv(points, GetDeviceCaps(screen, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FF_DONTCARE, argv[1]);
    HGDIOBJ previous = SelectObject(screen, font);
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE size = {0, 0};
    GetTextExtentPoint32A(screen, Letters, 52, &size);
    TEXTMETRICA metrics;
    GetTextMetricsA(screen, &metrics);
    SelectObject(screen, previous);
    DeleteObject(font);
    ReleaseDC(NULL, screen);
    int baseX = (size.cx / 26 + 1) / 2;
    int baseY = metrics.tmHeight;
    std::printf("dialogunits basex=%d basey=%d left=%d top=%d width=%d height=%d\n", baseX, baseY,
                Pixels(std::atoi(argv[3]), baseX, 4), Pixels(std::atoi(argv[4]), baseY, 8),
                Pixels(std::atoi(argv[5]), baseX, 4), Pixels(std::atoi(argv[6]), baseY, 8));
    return 0;
}
