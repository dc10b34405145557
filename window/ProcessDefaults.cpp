// The process-wide defaults set at process start.
#include "window/ProcessDefaults.h"

#include <cstring>

// Fills one heap block and publishes it through Defaults, which must happen before a dialog or bar
// is created.
ProcessDefaults* Defaults = 0;

int32_t SetProcessDefaults(HINSTANCE instance)
{
    ProcessDefaults* storage = ObtainDefaultsStorage();
    if (storage == 0)
        return 0;
    storage->Instance = instance;
    std::strcpy(storage->DialogFont.Face, "MS Sans Serif");
    storage->DialogFont.PointSize = 8;
    storage->DialogFont.Weight = FW_NORMAL;
    storage->DialogFont.Italic = 0;
    storage->DialogFont.CharSet = ANSI_CHARSET;
    // Assigned last, so a failed allocation leaves Defaults unchanged.
    Defaults = storage;
    return 1;
}

void ReleaseProcessDefaults()
{
    ReleaseDefaultsStorage(Defaults);
    // Cleared so that a second release frees nothing.
    Defaults = 0;
}
