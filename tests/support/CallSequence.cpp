// Calls recorded as data and compared with expected tables.
#include "tests/support/CallSequence.h"

#include <cstdio>
#include <cstring>
#include <ostream>

// Builds, records and compares rows of one plain type. Test tables chain the builder methods, each
// of which returns a changed copy; recorders put rows into one global list through AppendCall;
// both CallsAre overloads end in CompareCalls, which asks Matches about one pair at a time and
// lets CallText word the failure. The recording and the three hooks are shared global state with
// no locking, so the hooks must be set before the comparisons that rely on them, and ClearCalls
// must separate one recording from the next.
const char* (*CallName)(uint32_t kind) = 0;
uintptr_t (*CallToken)(uintptr_t value) = 0;
int32_t (*CallMayPass)(const Call& recorded) = 0;

std::vector<Call> RecordedCalls;
int32_t LostCalls = 0;

Call Called(uint32_t kind)
{
    Call call = {};
    call.Kind = kind;
    return call;
}

// Sets no flag because Matches compares the target in every row. A row built without To still
// expects a target: whatever 0 resolves to, which is plain 0 when CallToken is not set.
Call Call::To(uintptr_t target) const
{
    Call call = *this;
    call.Target = target;
    return call;
}

Call Call::WithFirst(uintptr_t first) const
{
    Call call = *this;
    call.First = first;
    call.Flags |= CheckFirst;
    return call;
}

Call Call::WithSecond(intptr_t second) const
{
    Call call = *this;
    call.Second = second;
    call.Flags |= CheckSecond;
    return call;
}

Call Call::WithParams(uintptr_t first, intptr_t second) const
{
    return WithFirst(first).WithSecond(second);
}

// Keeps the whole value; the cut to 16 bits comes in Matches, after tokens are resolved. A row
// with code 4 therefore matches a recorded First of 0x00050004. It shares First with WithFirst, so
// the later of the two calls decides the value.
Call Call::WithCode(uintptr_t code) const
{
    Call call = *this;
    call.First = code;
    call.Flags |= CheckCode;
    return call;
}

Call Call::WithText(const char* text) const
{
    Call call = *this;
    call.Flags |= CheckText;
    // The copied row may carry the mark of an earlier, longer text; it is dropped before the new
    // text is measured.
    call.Flags &= ~static_cast<uint32_t>(TextCut);
    // A null text becomes an empty one that is still compared, so such a row expects a call
    // without text.
    if (text == 0)
        text = "";
    // The terminating zero needs a byte too: with 64 bytes, 63 characters fit and 64 are marked as
    // cut.
    if (std::strlen(text) >= sizeof call.Text)
        call.Flags |= TextCut;
    std::snprintf(call.Text, sizeof call.Text, "%s", text);
    return call;
}

Call Call::WithState(uint32_t state) const
{
    Call call = *this;
    call.State = state;
    call.Flags |= CheckState;
    return call;
}

// Adds to the bits already there, so calls can be chained: When(1).When(4) asks for 5, which a
// recorded state of 7 satisfies and a state of 1 does not.
Call Call::When(uint32_t bits) const
{
    Call call = *this;
    call.State |= bits;
    call.Flags |= CheckStateBits;
    return call;
}

Call Call::Optional() const
{
    Call call = *this;
    call.Flags |= OptionalCall;
    return call;
}

void ClearCalls()
{
    RecordedCalls.clear();
    LostCalls = 0;
}

int32_t AppendCall(const Call& call)
{
    if (RecordedCalls.capacity() < CallCapacity)
        RecordedCalls.reserve(CallCapacity);   // no reallocation while a recorder holds a row
    // The list never grows past the reserved size, which keeps references to earlier rows valid
    // until the list is cleared. The call after the 4096th returns -1 and raises LostCalls to 1,
    // so callers must test the index before using it.
    if (RecordedCalls.size() >= CallCapacity) {
        LostCalls++;
        return -1;
    }
    RecordedCalls.push_back(call);
    return static_cast<int32_t>(RecordedCalls.size()) - 1;
}

// Counts kept calls only; those in LostCalls have left no kind behind.
int32_t CountRecordedCalls(uint32_t kind)
{
    int32_t count = 0;
    for (const Call& call : RecordedCalls)
        if (call.Kind == kind)
            count++;
    return count;
}

static uintptr_t Resolved(uintptr_t value)
{
    return CallToken != 0 ? CallToken(value) : value;
}

// Small numbers in decimal; larger ones, handles and masks among them, in both bases.
static std::string NumberText(uintptr_t value)
{
    char text[64];
    if (value < 0x10000u)
        std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(value));
    else
        std::snprintf(text, sizeof text, "0x%lX (%lu)", static_cast<unsigned long>(value),
                      static_cast<unsigned long>(value));
    return text;
}

// One row as a line: an expected row with its tokens resolved, "*" for a field it does not compare.
static std::string CallText(const Call& call, int32_t expected)
{
    const char* name = CallName != 0 ? CallName(call.Kind) : 0;
    char kind[24];
    std::snprintf(kind, sizeof kind, "0x%04X", static_cast<unsigned>(call.Kind));
    std::string text = std::string("{") + (name != 0 && name[0] != 0 ? name : "") + "(" + kind + ")";
    // A recorded row is printed with all its values, whatever its own flags say. CheckCode is left
    // out of this set so that First appears whole, not as its low word.
    uint32_t checks = expected ? call.Flags : static_cast<uint32_t>(CheckParams | CheckText | CheckState);
    uintptr_t first = expected ? Resolved(call.First) : call.First;
    uintptr_t second = expected ? Resolved(static_cast<uintptr_t>(call.Second)) : static_cast<uintptr_t>(call.Second);
    text += " target=" + NumberText(expected ? Resolved(call.Target) : call.Target);
    if (checks & CheckCode)
        text += " first=" + NumberText(first & 0xFFFFu) + " (low word)";
    else
        text += " first=" + (checks & CheckFirst ? NumberText(first) : std::string("*"));
    text += " second=" + (checks & CheckSecond ? NumberText(second) : std::string("*"));
    // An expected empty text is printed as "" because it is a demand; a recorded empty text says
    // nothing and is omitted. State follows the same rule.
    if ((checks & CheckText) && (expected || call.Text[0] != 0))
        text += std::string(" \"") + call.Text + (call.Flags & TextCut ? "...\"" : "\"");
    char state[32];
    if ((checks & CheckState) && (expected || call.State != 0))
        std::snprintf(state, sizeof state, " state=0x%X", static_cast<unsigned>(call.State));
    else if (checks & CheckStateBits)
        std::snprintf(state, sizeof state, " state has 0x%X", static_cast<unsigned>(call.State));
    else
        state[0] = 0;
    text += state;
    if (expected && (call.Flags & OptionalCall))
        text += " optional";
    return text + "}";
}

std::ostream& operator<<(std::ostream& out, const Call& call)
{
    return out << CallText(call, 0);
}

// Puts the arrow before the row at index marked. Passing the count itself, as DumpRecordedCalls
// does, marks none.
static std::string DumpCalls(const Call* calls, size_t count, int32_t expected, size_t marked)
{
    std::string text;
    for (size_t index = 0; index < count; index++) {
        char number[16];
        std::snprintf(number, sizeof number, "%s%3d ", index == marked ? "=> " : "   ", static_cast<int>(index));
        text += number + CallText(calls[index], expected) + "\n";
    }
    return text;
}

std::string DumpRecordedCalls()
{
    std::string text = DumpCalls(RecordedCalls.data(), RecordedCalls.size(), 0, RecordedCalls.size());
    if (LostCalls != 0)
        text += "   (" + std::to_string(LostCalls) + " more not kept)\n";
    return text;
}

// The order of arguments matters: only row, the expected side, has its tokens resolved and its
// flags obeyed. The recorded call contributes its values and its TextCut mark.
static int32_t Matches(const Call& row, const Call& call)
{
    if (row.Kind != call.Kind || Resolved(row.Target) != call.Target)
        return 0;
    if ((row.Flags & CheckFirst) && Resolved(row.First) != call.First)
        return 0;
    if ((row.Flags & CheckCode) && (Resolved(row.First) & 0xFFFFu) != (call.First & 0xFFFFu))
        return 0;
    // Both sides go through the same unsigned conversion, so a negative number such as -1 still
    // equals itself.
    if ((row.Flags & CheckSecond) &&
        Resolved(static_cast<uintptr_t>(row.Second)) != static_cast<uintptr_t>(call.Second))
        return 0;
    // A cut on either side fails the match even if the kept characters agree, since the lost ends
    // could differ.
    if ((row.Flags & CheckText) && ((row.Flags | call.Flags) & TextCut || std::strcmp(row.Text, call.Text) != 0))
        return 0;
    if ((row.Flags & CheckState) && row.State != call.State)
        return 0;
    if ((row.Flags & CheckStateBits) && (call.State & row.State) != row.State)
        return 0;
    return 1;
}

// The one comparison: walks both sequences, skipping optional rows that are not there and calls
// that may pass, and stops at the first difference.
static ::testing::AssertionResult CompareCalls(const Call* expected, size_t expectedCount, const Call* recorded,
                                               size_t recordedCount, int32_t lost, const char* context, int32_t mode)
{
    int32_t (*mayPass)(const Call&) = mode == EveryCall ? 0 : CallMayPass;
    size_t row = 0;
    size_t index = 0;
    std::string difference;
    while (row < expectedCount && index < recordedCount) {
        // The match is tried first, so a call that may pass is still consumed by a row that names
        // it. Nothing is taken back: with an optional row A before a required row A and one
        // recorded A, the optional row takes it and the required one is reported missing.
        if (Matches(expected[row], recorded[index])) {
            row++;
            index++;
        } else if (expected[row].Flags & OptionalCall) {
            row++;
        } else if (mayPass != 0 && mayPass(recorded[index])) {
            index++;
        } else {
            difference = "first mismatch at recorded call " + std::to_string(index) + ", expected row " +
                         std::to_string(row) + ": expected " + CallText(expected[row], 1) + ", recorded " +
                         CallText(recorded[index], 0);
            break;
        }
    }
    // Here at least one sequence has run out. Leftover optional rows are forgiven, and a missing
    // row is reported ahead of surplus calls.
    if (difference.empty()) {
        while (row < expectedCount && (expected[row].Flags & OptionalCall))
            row++;
        if (row < expectedCount) {
            // RecordingStart ends here, so neither later calls nor lost ones count against it. The
            // other modes fail on lost calls even when everything kept has matched.
            difference = "the recording ended at " + std::to_string(index) + "; missing row " + std::to_string(row) +
                         ": " + CallText(expected[row], 1);
        } else if (mode != RecordingStart) {
            while (index < recordedCount && mayPass != 0 && mayPass(recorded[index]))
                index++;
            if (index < recordedCount)
                difference = "unexpected recorded call " + std::to_string(index) + ": " + CallText(recorded[index], 0);
            else if (lost != 0)
                difference = std::to_string(lost) + " calls were recorded beyond the capacity and not kept";
        }
    }
    if (difference.empty())
        return ::testing::AssertionSuccess();
    std::string lostText = lost != 0 ? "   (" + std::to_string(lost) + " more not kept)\n" : "";
    // row and index still stand where the walk stopped, so they place the arrows; one that equals
    // its count leaves its list unmarked.
    return ::testing::AssertionFailure() << context << ": " << difference << "\nexpected:\n"
                                         << DumpCalls(expected, expectedCount, 1, row) << "recorded:\n"
                                         << DumpCalls(recorded, recordedCount, 0, index) << lostText;
}

::testing::AssertionResult CallsAre(const Call* expected, const char* context, int32_t mode)
{
    // Only the empty row stops this scan, so the table must have one, and a row of kind 0 placed
    // earlier would hide the rows after it.
    size_t count = 0;
    while (expected[count].Kind != 0)
        count++;
    return CompareCalls(expected, count, RecordedCalls.data(), RecordedCalls.size(), LostCalls, context, mode);
}

::testing::AssertionResult CallsAre(const std::vector<Call>& expected, const std::vector<Call>& recorded,
                                    const char* context)
{
    // Lengths come from the vectors, so no closing empty row is wanted: one would be compared as a
    // call. Tokens in expected are still resolved, and LostCalls plays no part.
    return CompareCalls(expected.data(), expected.size(), recorded.data(), recorded.size(), 0, context, EveryCall);
}
