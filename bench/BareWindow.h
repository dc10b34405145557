// What the bare programs share: an in-memory dialog template with the clock window's
// frame, size and font.
#pragma once
#include <windows.h>

#include <cstdint>

// A classic DLGTEMPLATE without items, captioned, in "MS Sans Serif" 8.
struct alignas(4) BareTemplate {
    WORD Words[64];
};

void BuildBareTemplate(BareTemplate* bareTemplate, const char* caption);

// Creates the hidden dialog from the template; 0 on failure.
HWND CreateBareDialog(const char* caption, DLGPROC procedure);
