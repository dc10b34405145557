// A stand-in for the storage of the process-wide defaults that is never granted, linked
// into a build of the program to show how the process ends without it.
#include "window/ProcessDefaults.h"

ProcessDefaults* ObtainDefaultsStorage()
{
    return 0;
}

void ReleaseDefaultsStorage(ProcessDefaults*)
{
}
