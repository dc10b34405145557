// StartWith: starts a program with a given start-up show command, as a shell or a shortcut
// does (STARTF_USESHOWWINDOW), waits for it and ends with its exit code. The program gets this
// process's standard handles, so whatever it writes reaches the caller.
//
// StartWith SHOWCOMMAND|none PROGRAM [ARGUMENT...]
//   SHOWCOMMAND: a number or SW_HIDE, SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED,
//   SW_SHOWNOACTIVATE, SW_MINIMIZE, SW_SHOWMINNOACTIVE, SW_SHOWDEFAULT; none: no show command.
// Exit code: the program's, or 250 when it could not be started, 251 for a bad command line.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

enum { CannotStart = 250, BadCommandLine = 251 };

struct ShowCommandName {
    const char* Name;
    WORD Value;
};

static const ShowCommandName ShowCommandNames[] = {
    {"SW_HIDE", SW_HIDE},
    {"SW_SHOWNORMAL", SW_SHOWNORMAL},
    {"SW_SHOWMINIMIZED", SW_SHOWMINIMIZED},
    {"SW_SHOWMAXIMIZED", SW_SHOWMAXIMIZED},
    {"SW_SHOWNOACTIVATE", SW_SHOWNOACTIVATE},
    {"SW_MINIMIZE", SW_MINIMIZE},
    {"SW_SHOWMINNOACTIVE", SW_SHOWMINNOACTIVE},
    {"SW_SHOWDEFAULT", SW_SHOWDEFAULT},
};

// 1 with the value, or 1 with flags 0 for "none"; 0 for a name or number it does not know.
static int32_t ParseShowCommand(const char* text, DWORD* flags, WORD* value)
{
    *flags = STARTF_USESHOWWINDOW;
    *value = 0;
    if (std::strcmp(text, "none") == 0) {
        *flags = 0;
        return 1;
    }
    for (const ShowCommandName& named : ShowCommandNames) {
        if (std::strcmp(named.Name, text) == 0) {
            *value = named.Value;
            return 1;
        }
    }
    char* end = 0;
    long number = std::strtol(text, &end, 0);
    if (end == text || *end != 0 || number < 0 || number > 0xFFFF)
        return 0;
    *value = static_cast<WORD>(number);
    return 1;
}

// A Linux path becomes the Windows path that Wine maps it to; a Windows path stays.
static std::string WindowsPath(const char* path)
{
    std::string out = path[0] == '/' ? std::string("Z:") + path : std::string(path);
    for (char& letter : out)
        if (letter == '/')
            letter = '\\';
    return out;
}

int main(int argc, char** argv)
{
    DWORD flags = 0;
    WORD showCommand = 0;
    if (argc < 3 || !ParseShowCommand(argv[1], &flags, &showCommand)) {
        std::fprintf(stderr, "usage: StartWith SHOWCOMMAND|none PROGRAM [ARGUMENT...]\n");
        return BadCommandLine;
    }
    // The program's name in quotes, the arguments as given, one space between.
    std::string commandLine = "\"" + WindowsPath(argv[2]) + "\"";
    for (int32_t index = 3; index < argc; index++)
        commandLine += std::string(" ") + argv[index];

    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = flags | STARTF_USESTDHANDLES;
    startup.wShowWindow = showCommand;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started;
    std::memset(&started, 0, sizeof started);
    if (!CreateProcessA(NULL, &commandLine[0], NULL, NULL, TRUE, 0, NULL, NULL, &startup, &started)) {
        std::fprintf(stderr, "StartWith: cannot start %s (error %lu)\n", commandLine.c_str(), GetLastError());
        return CannotStart;
    }
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD exitCode = CannotStart;
    GetExitCodeProcess(started.hProcess, &exitCode);
    return static_cast<int>(exitCode);
}
