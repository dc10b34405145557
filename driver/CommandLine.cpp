// The command-line text that the program hands its main function.
#include "driver/CommandLine.h"

const char* SkipProgramName(const char* commandLine)
{
    const unsigned char* text = reinterpret_cast<const unsigned char*>(commandLine);
    if (*text == '"') {
        text++;
        while (*text != 0 && *text != '"')
            text++;
        if (*text == '"')
            text++;
    } else {
        while (*text > ' ')
            text++;
    }
    while (*text == ' ')
        text++;
    return reinterpret_cast<const char*>(text);
}
