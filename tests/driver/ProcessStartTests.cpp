// Process start and end (driver/ClockMain.cpp), recorded as data: RunProcess and ClockMain run in this test program
// with the platform calls they make routed through recorders (their import address table
// entries are pointed at them) and the program's own steps through the linker (--wrap), and
// each recorded sequence is compared with an expected table.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "driver/ClockMain.h"
#include "model/ClockState.h"
#include "tests/support/CallSequence.h"
#include "tests/support/TestRun.h"
#include "window/ClockWindow.h"
#include "window/DialogLayer.h"
#include "window/ProcessDefaults.h"
#include "window/WindowRecords.h"

// The import address table entries of the calls recorded, by the linker's names.
extern void* ImportCoInitialize __asm__("__imp__CoInitialize@4");
extern void* ImportCoUninitialize __asm__("__imp__CoUninitialize@0");
extern void* ImportGetStartupInfoA __asm__("__imp__GetStartupInfoA@4");
extern void* ImportGetCommandLineA __asm__("__imp__GetCommandLineA@0");
extern void* ImportGetModuleHandleA __asm__("__imp__GetModuleHandleA@4");
extern void* ImportLoadLibraryA __asm__("__imp__LoadLibraryA@4");
extern void* ImportGetProcAddress __asm__("__imp__GetProcAddress@8");
extern void* ImportFreeLibrary __asm__("__imp__FreeLibrary@4");
extern void* ImportInitCommonControlsEx __asm__("__imp__InitCommonControlsEx@4");
extern void* ImportInitCommonControls __asm__("__imp__InitCommonControls@0");
extern void* ImportShowWindow __asm__("__imp__ShowWindow@8");

// The program's own steps, by the linker's names for the wrapped function and the original.
int32_t WrapSetProcessDefaults(HINSTANCE instance) __asm__("___wrap__Z18SetProcessDefaultsP11HINSTANCE__");
int32_t RealSetProcessDefaults(HINSTANCE instance) __asm__("___real__Z18SetProcessDefaultsP11HINSTANCE__");
void WrapReleaseProcessDefaults() __asm__("___wrap__Z22ReleaseProcessDefaultsv");
void RealReleaseProcessDefaults() __asm__("___real__Z22ReleaseProcessDefaultsv");
const char* WrapSkipProgramName(const char* commandLine) __asm__("___wrap__Z15SkipProgramNamePKc");
const char* RealSkipProgramName(const char* commandLine) __asm__("___real__Z15SkipProgramNamePKc");
void WrapCreateClockState() __asm__("___wrap__Z16CreateClockStatev");
void RealCreateClockState() __asm__("___real__Z16CreateClockStatev");
void WrapReleaseClockState() __asm__("___wrap__Z17ReleaseClockStatev");
void RealReleaseClockState() __asm__("___real__Z17ReleaseClockStatev");
int32_t WrapSampleTime() __asm__("___wrap__Z10SampleTimev");
int32_t RealSampleTime() __asm__("___real__Z10SampleTimev");
int32_t WrapBuildClockWindow(HWND parent) __asm__("___wrap__Z16BuildClockWindowP6HWND__");
int32_t RealBuildClockWindow(HWND parent) __asm__("___real__Z16BuildClockWindowP6HWND__");
void WrapRunMainLoop() __asm__("___wrap__Z11RunMainLoopv");
void RealRunMainLoop() __asm__("___real__Z11RunMainLoopv");

namespace {

enum CallKind {
    EndOfCalls = 0,
    CoInitializeCall,
    GetStartupInfoACall,
    GetCommandLineACall,
    SkipProgramNameCall,
    GetModuleHandleACall,
    SetProcessDefaultsCall,
    InitCommonControlsExCall,   // the one the program imports, at process start
    LoadLibraryACall,
    GetProcAddressCall,
    FoundInitCommonControlsExCall,   // the one GetProcAddress handed back
    InitCommonControlsCall,
    FreeLibraryCall,
    CreateClockStateCall,
    SampleTimeCall,
    BuildClockWindowCall,
    ShowWindowCall,
    RunMainLoopCall,
    ReleaseClockStateCall,
    ReleaseProcessDefaultsCall,
    CoUninitializeCall,
};

const char* const CallNames[] = {
    "end",
    "CoInitialize",
    "GetStartupInfoA",
    "GetCommandLineA",
    "SkipProgramName",
    "GetModuleHandleA",
    "SetProcessDefaults",
    "InitCommonControlsEx",
    "LoadLibraryA",
    "GetProcAddress",
    "found InitCommonControlsEx",
    "InitCommonControls",
    "FreeLibrary",
    "CreateClockState",
    "SampleTime",
    "BuildClockWindow",
    "ShowWindow",
    "RunMainLoop",
    "ReleaseClockState",
    "ReleaseProcessDefaults",
    "CoUninitialize",
};

// The shared state as a call finds it.
enum StateFlag : uint32_t {
    DefaultsSet = 1,    // the process-wide defaults exist
    DirectionsUp = 2,   // every SweepDirection is 1
    TimeTaken = 4,      // LastTimeText holds a time
};

// A call is recorded as a row of tests/support/CallSequence.h: its kind, a handle argument as
// Target (a token in the expected tables), two numbers, a text argument (NullText for a null
// pointer) and the shared state when the call came, all of them compared.
const char NullText[] = "(null)";
const char StartCommandLine[] = "\"C:\\Quorvale\\Quorvale.exe\"  -one two";
const char ArgumentsOfStartCommandLine[] = "-one two";

int32_t Recording = 0;

// An expected step: every field compared, the text "" and the numbers 0 unless given.
Call Step(uint32_t kind, uint32_t state)
{
    return Called(kind).WithParams(0, 0).WithText("").WithState(state);
}

const char* ProcessCallName(uint32_t kind)
{
    return kind <= CoUninitializeCall ? CallNames[kind] : "";
}

// How the platform and the program's steps behave for one case.
enum LibraryMode { LibraryFound, LibraryMissing };
enum InitialiserMode { InitialiserFound, InitialiserMissing };
enum DefaultsMode { DefaultsGranted, DefaultsRefused };
enum WindowMode { WindowStandIn, WindowMissing, WindowReal };
enum : uintptr_t { StandInClockWindow = 0x00C10C00 };

struct Behaviour {
    int32_t Library;
    int32_t Initialiser;
    int32_t Defaults;
    int32_t Window;
    DWORD StartupFlags;
    WORD StartupShowCommand;
};

Behaviour Current = {};
HMODULE LibraryGiven = 0;
void* Originals[11];

uint32_t CurrentState()
{
    uint32_t state = Defaults != 0 ? static_cast<uint32_t>(DefaultsSet) : 0u;
    int32_t up = 1;
    for (int32_t digit = 1; digit <= DigitCount; digit++)
        for (int32_t segment = 1; segment <= SegmentCount; segment++)
            up = up && SweepDirection[digit][segment] == 1;
    if (up)
        state |= DirectionsUp;
    if (LastTimeText[0] != 0)
        state |= TimeTaken;
    return state;
}

void Record(uint32_t kind, uintptr_t handle = 0, uint32_t first = 0, uint32_t second = 0, const char* text = "")
{
    if (!Recording)
        return;
    AppendCall(Step(kind, CurrentState())
                   .To(handle)
                   .WithParams(first, static_cast<intptr_t>(second))
                   .WithText(text == 0 ? NullText : text));
}

// Recorders of the platform calls; each records, then behaves as the case says.
enum OriginalIndex {
    OriginalCoInitialize,
    OriginalCoUninitialize,
    OriginalGetStartupInfoA,
    OriginalGetCommandLineA,
    OriginalGetModuleHandleA,
    OriginalLoadLibraryA,
    OriginalGetProcAddress,
    OriginalFreeLibrary,
    OriginalInitCommonControlsEx,
    OriginalInitCommonControls,
    OriginalShowWindow,
};

template <typename Function> Function Original(int32_t index)
{
    return reinterpret_cast<Function>(Originals[index]);
}

HRESULT WINAPI RecordCoInitialize(LPVOID reserved)
{
    Record(CoInitializeCall, reinterpret_cast<uintptr_t>(reserved));
    return Original<HRESULT(WINAPI*)(LPVOID)>(OriginalCoInitialize)(reserved);
}

void WINAPI RecordCoUninitialize()
{
    Record(CoUninitializeCall);
    Original<void(WINAPI*)()>(OriginalCoUninitialize)();
}

// The start-up information of the case: a show command that the program must not follow.
void WINAPI RecordGetStartupInfoA(LPSTARTUPINFOA startup)
{
    Record(GetStartupInfoACall);
    if (!Recording) {
        Original<void(WINAPI*)(LPSTARTUPINFOA)>(OriginalGetStartupInfoA)(startup);
        return;
    }
    std::memset(startup, 0, sizeof *startup);
    startup->cb = sizeof *startup;
    startup->dwFlags = Current.StartupFlags;
    startup->wShowWindow = Current.StartupShowCommand;
}

LPSTR WINAPI RecordGetCommandLineA()
{
    Record(GetCommandLineACall);
    if (!Recording)
        return Original<LPSTR(WINAPI*)()>(OriginalGetCommandLineA)();
    return const_cast<LPSTR>(StartCommandLine);
}

HMODULE WINAPI RecordGetModuleHandleA(LPCSTR name)
{
    Record(GetModuleHandleACall, 0, 0, 0, name);
    return Original<HMODULE(WINAPI*)(LPCSTR)>(OriginalGetModuleHandleA)(name);
}

HMODULE WINAPI RecordLoadLibraryA(LPCSTR name)
{
    Record(LoadLibraryACall, 0, 0, 0, name);
    if (Recording && Current.Library == LibraryMissing) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    HMODULE library = Original<HMODULE(WINAPI*)(LPCSTR)>(OriginalLoadLibraryA)(name);
    if (Recording)
        LibraryGiven = library;
    return library;
}

BOOL WINAPI RecordFoundInitCommonControlsEx(const INITCOMMONCONTROLSEX* controls)
{
    Record(FoundInitCommonControlsExCall, 0, controls->dwSize, controls->dwICC);
    return Original<BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*)>(OriginalInitCommonControlsEx)(controls);
}

FARPROC WINAPI RecordGetProcAddress(HMODULE module, LPCSTR name)
{
    int32_t byName = (reinterpret_cast<uintptr_t>(name) >> 16) != 0;
    Record(GetProcAddressCall, reinterpret_cast<uintptr_t>(module), 0, 0, byName ? name : "(ordinal)");
    FARPROC found = Original<FARPROC(WINAPI*)(HMODULE, LPCSTR)>(OriginalGetProcAddress)(module, name);
    if (!Recording || !byName || std::strcmp(name, "InitCommonControlsEx") != 0 || found == 0)
        return found;
    if (Current.Initialiser == InitialiserMissing) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return 0;
    }
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(RecordFoundInitCommonControlsEx));
}

BOOL WINAPI RecordFreeLibrary(HMODULE module)
{
    Record(FreeLibraryCall, reinterpret_cast<uintptr_t>(module));
    return Original<BOOL(WINAPI*)(HMODULE)>(OriginalFreeLibrary)(module);
}

BOOL WINAPI RecordInitCommonControlsEx(const INITCOMMONCONTROLSEX* controls)
{
    Record(InitCommonControlsExCall, 0, controls->dwSize, controls->dwICC);
    return Original<BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*)>(OriginalInitCommonControlsEx)(controls);
}

void WINAPI RecordInitCommonControls()
{
    Record(InitCommonControlsCall);
    Original<void(WINAPI*)()>(OriginalInitCommonControls)();
}

BOOL WINAPI RecordShowWindow(HWND window, int command)
{
    Record(ShowWindowCall, reinterpret_cast<uintptr_t>(window), static_cast<uint32_t>(command));
    return Original<BOOL(WINAPI*)(HWND, int)>(OriginalShowWindow)(window, command);
}

struct ImportPatch {
    void** Entry;
    void* Recorder;
    int32_t Index;
};

const ImportPatch ImportPatches[] = {
    {&ImportCoInitialize, reinterpret_cast<void*>(RecordCoInitialize), OriginalCoInitialize},
    {&ImportCoUninitialize, reinterpret_cast<void*>(RecordCoUninitialize), OriginalCoUninitialize},
    {&ImportGetStartupInfoA, reinterpret_cast<void*>(RecordGetStartupInfoA), OriginalGetStartupInfoA},
    {&ImportGetCommandLineA, reinterpret_cast<void*>(RecordGetCommandLineA), OriginalGetCommandLineA},
    {&ImportGetModuleHandleA, reinterpret_cast<void*>(RecordGetModuleHandleA), OriginalGetModuleHandleA},
    {&ImportLoadLibraryA, reinterpret_cast<void*>(RecordLoadLibraryA), OriginalLoadLibraryA},
    {&ImportGetProcAddress, reinterpret_cast<void*>(RecordGetProcAddress), OriginalGetProcAddress},
    {&ImportFreeLibrary, reinterpret_cast<void*>(RecordFreeLibrary), OriginalFreeLibrary},
    {&ImportInitCommonControlsEx, reinterpret_cast<void*>(RecordInitCommonControlsEx), OriginalInitCommonControlsEx},
    {&ImportInitCommonControls, reinterpret_cast<void*>(RecordInitCommonControls), OriginalInitCommonControls},
    {&ImportShowWindow, reinterpret_cast<void*>(RecordShowWindow), OriginalShowWindow},
};

// Points the import entries at the recorders, once; they pass calls on while not recording.
int32_t PatchImports()
{
    for (const ImportPatch& patch : ImportPatches) {
        DWORD protection = 0;
        if (!VirtualProtect(patch.Entry, sizeof *patch.Entry, PAGE_READWRITE, &protection))
            return 0;
        Originals[patch.Index] = *patch.Entry;
        *patch.Entry = patch.Recorder;
        VirtualProtect(patch.Entry, sizeof *patch.Entry, protection, &protection);
    }
    return 1;
}

// What the tokens of the expected tables stand for.
uintptr_t ProcessToken(uintptr_t token)
{
    switch (token) {
    case TokenModule:
        return reinterpret_cast<uintptr_t>(GetModuleHandleA(NULL));
    case TokenLibrary:
        return reinterpret_cast<uintptr_t>(LibraryGiven);
    case TokenClock:
        return reinterpret_cast<uintptr_t>(ClockWindow);
    }
    return token;
}

// The program's own steps: recorded, then the original, or the case's stand-in.
}   // namespace

int32_t WrapSetProcessDefaults(HINSTANCE instance)
{
    Record(SetProcessDefaultsCall, reinterpret_cast<uintptr_t>(instance));
    if (Recording && Current.Defaults == DefaultsRefused)
        return 0;
    return RealSetProcessDefaults(instance);
}

void WrapReleaseProcessDefaults()
{
    Record(ReleaseProcessDefaultsCall);
    RealReleaseProcessDefaults();
}

const char* WrapSkipProgramName(const char* commandLine)
{
    Record(SkipProgramNameCall, 0, 0, 0, commandLine);
    return RealSkipProgramName(commandLine);
}

void WrapCreateClockState()
{
    Record(CreateClockStateCall);
    RealCreateClockState();
}

void WrapReleaseClockState()
{
    Record(ReleaseClockStateCall);
    RealReleaseClockState();
}

int32_t WrapSampleTime()
{
    Record(SampleTimeCall);
    return RealSampleTime();
}

int32_t WrapBuildClockWindow(HWND parent)
{
    Record(BuildClockWindowCall, reinterpret_cast<uintptr_t>(parent));
    if (!Recording || Current.Window == WindowReal)
        return RealBuildClockWindow(parent);
    // A stand-in handle, of no window and none of the tables' tokens: the loop that would use it
    // is a stand-in too.
    ClockWindow = Current.Window == WindowStandIn ? reinterpret_cast<HWND>(StandInClockWindow) : 0;
    return 0;
}

// The real loop runs until a close that is queued before it starts; its own calls are the
// main loop tests' business and are not recorded.
void WrapRunMainLoop()
{
    Record(RunMainLoopCall);
    if (Recording && Current.Window != WindowReal)
        return;
    PostMessageA(ClockWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
    int32_t recording = Recording;
    Recording = 0;
    RealRunMainLoop();
    Recording = recording;
}

namespace {

// A fresh process's state: no defaults, the grids zero, no time taken, no window.
void StartRecording(const Behaviour& behaviour)
{
    Current = behaviour;
    ClockWindow = 0;
    RunFlag = 0;
    LibraryGiven = 0;
    std::memset(SweepDirection, 0, sizeof SweepDirection);
    LastTimeText[0] = 0;
    ClearCalls();
    Recording = 1;
}

void StopRecording()
{
    Recording = 0;
}

// ---- The expected sequences, in parts ---------------------------------------------------

// Process start: COM; the start-up information, the command line without the program's name
// and the instance for ClockMain; the defaults; the controls at start.
const Call ProcessStartCalls[] = {
    Step(CoInitializeCall, 0),
    Step(GetStartupInfoACall, 0),
    Step(GetCommandLineACall, 0),
    Step(SkipProgramNameCall, 0).WithText(StartCommandLine),
    Step(GetModuleHandleACall, 0).WithText(NullText),
    Step(SetProcessDefaultsCall, 0).To(TokenModule),
    Step(InitCommonControlsExCall, DefaultsSet).WithParams(8, 0x706F),
    {},
};

// ClockMain initialises the controls again, through the library found at run time.
const Call LibraryLoadCalls[] = {
    Step(LoadLibraryACall, DefaultsSet).WithText("COMCTL32.DLL"),
    {},
};

const Call InitialiserFoundCalls[] = {
    Step(GetProcAddressCall, DefaultsSet).To(TokenLibrary).WithText("InitCommonControlsEx"),
    Step(FoundInitCommonControlsExCall, DefaultsSet).WithParams(8, 0x9FF),
    Step(FreeLibraryCall, DefaultsSet).To(TokenLibrary),
    {},
};

// Without InitCommonControlsEx in the library, the old initialiser; the library is released all the same.
const Call InitialiserMissingCalls[] = {
    Step(GetProcAddressCall, DefaultsSet).To(TokenLibrary).WithText("InitCommonControlsEx"),
    Step(InitCommonControlsCall, DefaultsSet),
    Step(FreeLibraryCall, DefaultsSet).To(TokenLibrary),
    {},
};

// The shared state, the directions up, the first sample before any window, the window.
const Call ClockSetUpCalls[] = {
    Step(CreateClockStateCall, DefaultsSet),
    Step(SampleTimeCall, DefaultsSet | DirectionsUp),
    Step(BuildClockWindowCall, DefaultsSet | DirectionsUp | TimeTaken),
    {},
};

// Inside the real window build: the module handle taken afresh for the icon, and the window
// shown with SW_SHOW, whatever the process was started with.
const Call WindowShownCalls[] = {
    Step(GetModuleHandleACall, DefaultsSet | DirectionsUp | TimeTaken).WithText(NullText),
    Step(ShowWindowCall, DefaultsSet | DirectionsUp | TimeTaken).To(TokenClock).WithParams(SW_SHOW, 0),
    {},
};

const Call MainLoopCalls[] = {
    Step(RunMainLoopCall, DefaultsSet | DirectionsUp | TimeTaken),
    {},
};

// Process end: the shared state, then the defaults, then COM.
const Call ProcessEndCalls[] = {
    Step(ReleaseClockStateCall, DefaultsSet | DirectionsUp | TimeTaken),
    Step(ReleaseProcessDefaultsCall, DefaultsSet),
    Step(CoUninitializeCall, 0),
    {},
};

// The same after real passes, which have turned some directions down.
const Call ProcessEndAfterPassesCalls[] = {
    Step(ReleaseClockStateCall, DefaultsSet | TimeTaken),
    Step(ReleaseProcessDefaultsCall, DefaultsSet),
    Step(CoUninitializeCall, 0),
    {},
};

// Without storage for the defaults, only COM's end follows: ClockMain does not run.
const Call DefaultsRefusedCalls[] = {
    Step(CoInitializeCall, 0),
    Step(GetStartupInfoACall, 0),
    Step(GetCommandLineACall, 0),
    Step(SkipProgramNameCall, 0).WithText(StartCommandLine),
    Step(GetModuleHandleACall, 0).WithText(NullText),
    Step(SetProcessDefaultsCall, 0).To(TokenModule),
    Step(CoUninitializeCall, 0),
    {},
};

enum { PartCapacity = 8 };

// An expected sequence: its parts one after the other.
std::vector<Call> Sequence(const Call* const* parts)
{
    std::vector<Call> calls;
    for (int32_t part = 0; part < PartCapacity && parts[part] != 0; part++)
        for (const Call* call = parts[part]; call->Kind != EndOfCalls; call++)
            calls.push_back(*call);
    calls.push_back({});
    return calls;
}

// ---- ProcessStart: RunProcess and ClockMain with stand-ins for the window and the loop ---

struct StartCase {
    const char* Name;
    Behaviour Platform;
    const Call* Parts[PartCapacity];
    int32_t ExitCode;
};

const StartCase StartCases[] = {
    {"InitialiserFound",
     {LibraryFound, InitialiserFound, DefaultsGranted, WindowStandIn, 0, 0},
     {ProcessStartCalls, LibraryLoadCalls, InitialiserFoundCalls, ClockSetUpCalls, MainLoopCalls, ProcessEndCalls},
     0},
    {"InitialiserMissing",
     {LibraryFound, InitialiserMissing, DefaultsGranted, WindowStandIn, 0, 0},
     {ProcessStartCalls, LibraryLoadCalls, InitialiserMissingCalls, ClockSetUpCalls, MainLoopCalls, ProcessEndCalls},
     0},
    // Without the library, neither initialiser and nothing to release; the set-up goes on.
    {"LibraryMissing",
     {LibraryMissing, InitialiserFound, DefaultsGranted, WindowStandIn, 0, 0},
     {ProcessStartCalls, LibraryLoadCalls, ClockSetUpCalls, MainLoopCalls, ProcessEndCalls},
     0},
    {"DefaultsRefused",
     {LibraryFound, InitialiserFound, DefaultsRefused, WindowStandIn, 0, 0},
     {DefaultsRefusedCalls},
     255},
    // Without a window no close could ever end the loop, so it is not entered.
    {"WindowMissing",
     {LibraryFound, InitialiserFound, DefaultsGranted, WindowMissing, 0, 0},
     {ProcessStartCalls, LibraryLoadCalls, InitialiserFoundCalls, ClockSetUpCalls, ProcessEndCalls},
     255},
};

TEST(ProcessStart, CallsInOrderForEachPlatform)
{
    for (const StartCase& row : StartCases) {
        SCOPED_TRACE(row.Name);
        ASSERT_TRUE(Defaults == 0);
        StartRecording(row.Platform);
        int32_t exitCode = RunProcess();
        StopRecording();
        EXPECT_EQ(row.ExitCode, exitCode);
        EXPECT_TRUE(CallsAre(Sequence(row.Parts).data(), row.Name));
        EXPECT_TRUE(Defaults == 0) << "the defaults are released";
        ClockWindow = 0;
    }
}

struct ClockMainArguments {
    HINSTANCE Instance;
    HINSTANCE PreviousInstance;
    const char* CommandLine;
    int32_t ShowCommand;
};

const ClockMainArguments ClockMainCases[] = {
    {0, 0, "", SW_SHOWDEFAULT},
    {reinterpret_cast<HINSTANCE>(0x10000), reinterpret_cast<HINSTANCE>(0x20000), "-minimised /x", SW_HIDE},
    {0, 0, "one two three", SW_SHOWMAXIMIZED},
};

// ClockMain reads none of its arguments: the same steps whatever they say.
TEST(ProcessStart, ClockMainReadsNoneOfItsArguments)
{
    const Call* const parts[PartCapacity] = {LibraryLoadCalls, InitialiserFoundCalls, ClockSetUpCalls, MainLoopCalls};
    for (const ClockMainArguments& arguments : ClockMainCases) {
        SCOPED_TRACE(arguments.CommandLine);
        // The defaults come from process start; the state and everything after from ClockMain.
        ASSERT_NE(0, SetProcessDefaults(GetModuleHandleA(NULL)));
        StartRecording({LibraryFound, InitialiserFound, DefaultsGranted, WindowStandIn, 0, 0});
        int32_t result =
            ClockMain(arguments.Instance, arguments.PreviousInstance, arguments.CommandLine, arguments.ShowCommand);
        StopRecording();
        ReleaseProcessDefaults();
        EXPECT_EQ(0, result);
        EXPECT_TRUE(CallsAre(Sequence(parts).data(), "ClockMain"));
        ClockWindow = 0;
    }
}

// ---- ProcessRun: RunProcess with the real window and loop, closed as the user would -----

struct StartupCase {
    const char* Name;
    DWORD Flags;
    WORD ShowCommand;
};

// Start-up show commands that a shell or a shortcut may hand over; the clock follows none.
const StartupCase StartupCases[] = {
    {"no show command", 0, 0},
    {"SW_HIDE", STARTF_USESHOWWINDOW, SW_HIDE},
    {"SW_SHOWMINIMIZED", STARTF_USESHOWWINDOW, SW_SHOWMINIMIZED},
    {"SW_SHOWMAXIMIZED", STARTF_USESHOWWINDOW, SW_SHOWMAXIMIZED},
    {"SW_SHOWMINNOACTIVE", STARTF_USESHOWWINDOW, SW_SHOWMINNOACTIVE},
};

TEST(ProcessRun, StartsShowsRunsAndEndsWithZero)
{
    const Call* const parts[PartCapacity] = {ProcessStartCalls,         LibraryLoadCalls, InitialiserFoundCalls,
                                             ClockSetUpCalls,           WindowShownCalls, MainLoopCalls,
                                             ProcessEndAfterPassesCalls};
    for (const StartupCase& row : StartupCases) {
        SCOPED_TRACE(row.Name);
        ASSERT_TRUE(Defaults == 0);
        StartRecording({LibraryFound, InitialiserFound, DefaultsGranted, WindowReal, row.Flags, row.ShowCommand});
        int32_t exitCode = RunProcess();
        StopRecording();
        EXPECT_EQ(0, exitCode);
        EXPECT_TRUE(CallsAre(Sequence(parts).data(), row.Name));
        EXPECT_FALSE(IsWindow(ClockWindow)) << "the close destroys the window";
        EXPECT_EQ(0, OpenDialogCount);
        EXPECT_EQ(0, WindowRecordCount());
        EXPECT_TRUE(Defaults == 0) << "the defaults are released";
        ClockWindow = 0;
    }
}

}   // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    CallName = ProcessCallName;
    CallToken = ProcessToken;
    if (!PatchImports()) {
        std::fprintf(stderr, "the import entries could not be patched\n");
        return 1;
    }
    return RunAllTestsAlone();
}
