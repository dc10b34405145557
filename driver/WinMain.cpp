// The program's entry point.
#include <windows.h>

#include "driver/ClockMain.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    ExitProcess(static_cast<UINT>(RunProcess()));
}
