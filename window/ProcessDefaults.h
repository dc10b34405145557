// The process-wide defaults set at process start: the instance handle and the default
// dialog font that the clock window's template uses.
#pragma once
#include <windows.h>

#include <cstdint>

struct DialogFontDefaults {
    char Face[LF_FACESIZE];
    int32_t PointSize;
    int32_t Weight;
    int32_t Italic;
    int32_t CharSet;
};

struct ProcessDefaults {
    HINSTANCE Instance;
    DialogFontDefaults DialogFont;
};

// 0 until SetProcessDefaults succeeds, and again after ReleaseProcessDefaults.
extern ProcessDefaults* Defaults;

// Obtains the storage for the defaults and fills it ("MS Sans Serif", 8 points, normal
// weight, not italic, character set 0). Returns 0 when the storage cannot be obtained.
int32_t SetProcessDefaults(HINSTANCE instance);
void ReleaseProcessDefaults();

// Where the defaults' storage comes from, kept apart so that a test build can refuse it.
ProcessDefaults* ObtainDefaultsStorage();
void ReleaseDefaultsStorage(ProcessDefaults* storage);
