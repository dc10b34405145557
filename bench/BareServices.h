// The platform services that the bare dialog starts on request, to show what they cost.
#pragma once

// Starts COM and the common controls when the command line holds "com".
void StartRequestedServices(const char* commandLine);
