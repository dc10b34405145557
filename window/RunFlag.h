// RunFlag: 1 while the main loop is to run. Set by the window build, cleared on WM_CLOSE.
#pragma once
#include <cstdint>

extern int32_t RunFlag;
