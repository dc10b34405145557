// The command-line text that the program hands its main function.
#pragma once

// Returns the part of a process command line after the program name: a name that starts
// with a double quote runs to the next double quote, any other up to the first character
// of code 32 or below; spaces after it are skipped.
const char* SkipProgramName(const char* commandLine);
