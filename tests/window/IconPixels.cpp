// The pixels of an icon as GDI hands them back.
#include "tests/window/IconPixels.h"

// The pixels of a bitmap as 32-bit values, top row first; empty when it cannot be read.
static std::vector<DWORD> BitmapPixels(HBITMAP bitmap, int32_t* width, int32_t* height)
{
    BITMAP shape = {};
    if (bitmap == 0 || GetObjectA(bitmap, sizeof shape, &shape) == 0)
        return {};
    *width = shape.bmWidth;
    *height = shape.bmHeight;
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = shape.bmWidth;
    format.bmiHeader.biHeight = -shape.bmHeight;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> pixels(static_cast<size_t>(shape.bmWidth * shape.bmHeight));
    HDC screen = GetDC(NULL);
    int32_t rows =
        GetDIBits(screen, bitmap, 0, static_cast<UINT>(shape.bmHeight), pixels.data(), &format, DIB_RGB_COLORS);
    ReleaseDC(NULL, screen);
    return rows == shape.bmHeight ? pixels : std::vector<DWORD>();
}

IconImage ReadIcon(HICON icon)
{
    IconImage image;
    ICONINFO info = {};
    if (icon == 0 || !GetIconInfo(icon, &info))
        return image;
    image.Colour = BitmapPixels(info.hbmColor, &image.ColourWidth, &image.ColourHeight);
    image.Mask = BitmapPixels(info.hbmMask, &image.MaskWidth, &image.MaskHeight);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return image;
}
