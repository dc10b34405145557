// The pixels of an icon as GDI hands them back, to compare two icons image by image.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

// The colour and mask pixels of an icon, with their sizes, top row first, as 32-bit values.
struct IconImage {
    int32_t ColourWidth = 0, ColourHeight = 0, MaskWidth = 0, MaskHeight = 0;
    std::vector<DWORD> Colour, Mask;
};

// The images of icon; empty when it cannot be read.
IconImage ReadIcon(HICON icon);
