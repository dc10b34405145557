// Calls recorded as data and compared with expected tables: one row type, one recording, one
// comparison (CallsAre, the only meaning of equal for calls) that reports the first mismatch by
// index and lists both sequences. The loop, driver and window tests record into it, each naming
// its own kinds of call.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

enum { CallTextSize = 64 };

// What an expected row compares beyond the kind and the target, and what a row says of itself.
enum CallFlag : uint32_t {
    CheckFirst = 1,
    CheckSecond = 2,
    CheckParams = CheckFirst | CheckSecond,
    CheckCode = 4,   // the low word of First only (a scroll code without its thumb position)
    CheckText = 8,
    CheckState = 16,       // State equal to the recorded one
    CheckStateBits = 32,   // every bit of State set in the recorded one
    OptionalCall = 64,     // may be missing from the recording
    TextCut = 128,         // the text did not fit and was cut: it equals no other
};

// One call, recorded or expected. A table of expected calls ends with an empty row ({}), whose
// Kind is 0. Target, First and Second of an expected row may hold tokens (below).
struct Call {
    uint32_t Kind;      // the call or message, numbered by the folder that records it
    uint32_t Flags;     // CallFlag
    uintptr_t Target;   // the window, handle or bar the call is about; always compared
    uintptr_t First;    // its first number: a wParam, a page, a position, milliseconds
    intptr_t Second;    // its second number: an lParam, a maximum
    uint32_t State;     // the recording folder's state bits when the call came
    char Text[CallTextSize];

    // Copies with one more field filled in; the ones that name a compared field mark it checked.
    Call To(uintptr_t target) const;
    Call WithFirst(uintptr_t first) const;
    Call WithSecond(intptr_t second) const;
    Call WithParams(uintptr_t first, intptr_t second) const;
    Call WithCode(uintptr_t code) const;
    Call WithText(const char* text) const;
    Call WithState(uint32_t state) const;   // State equal
    Call When(uint32_t bits) const;         // these State bits set
    Call Optional() const;
};

// A row of the given kind, all else 0 and nothing compared but the kind and the target.
Call Called(uint32_t kind);

std::ostream& operator<<(std::ostream& out, const Call& call);

// Values of Target, First and Second in expected rows that stand for handles known only at run
// time; CallToken turns them into the handles.
enum : uint32_t {
    TokenMark = 0x7AB00000,
    TokenClock = TokenMark | 0x10000,        // ClockWindow
    TokenClientSize = TokenMark | 0x20000,   // MAKELONG of the clock window's client size in pixels
    TokenBar = TokenMark | 0x30000,          // TokenBar | id: the bar with that identifier
    TokenModule = TokenMark | 0x40000,       // GetModuleHandleA(NULL)
    TokenIcon = TokenMark | 0x50000,         // the program's icon "0L"
    TokenLibrary = TokenMark | 0x60000,      // the module that LoadLibraryA handed back
};

// How the calls of the test program read and compare; each program sets these before it records.
extern const char* (*CallName)(uint32_t kind);         // "" or 0: shown by number
extern uintptr_t (*CallToken)(uintptr_t value);        // 0: no tokens
extern int32_t (*CallMayPass)(const Call& recorded);   // may come between any two rows unless named; 0: none

// The recording: calls in order. Beyond the capacity they are counted, not kept.
enum { CallCapacity = 4096 };
extern std::vector<Call> RecordedCalls;
extern int32_t LostCalls;
void ClearCalls();
// Appends a call; its index in RecordedCalls, or -1 when the recording is full.
int32_t AppendCall(const Call& call);
int32_t CountRecordedCalls(uint32_t kind);

enum CompareMode : int32_t {
    WholeRecording = 0,   // every recorded call, apart from those that CallMayPass lets through
    RecordingStart = 1,   // the same for the first calls: the recording may go on after the last row
    EveryCall = 2,        // every recorded call, none let through
};

// The recording against a table that ends with an empty row: success, or the first mismatch by
// index after the context, followed by both sequences.
::testing::AssertionResult CallsAre(const Call* expected, const char* context, int32_t mode = WholeRecording);
// Two lists, every call of each compared.
::testing::AssertionResult CallsAre(const std::vector<Call>& expected, const std::vector<Call>& recorded,
                                    const char* context);

// The recorded calls, one a line, for a failure message.
std::string DumpRecordedCalls();
