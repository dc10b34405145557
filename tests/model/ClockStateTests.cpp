// The clock's shared state (model/ClockState.{h,cpp}): CreateClockState, ReleaseClockState and
// the bars' ids.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/ClockState.h"
#include "tests/support/ExpectedBars.h"

namespace {

// Every value written here is nonzero, so a zero found afterwards must come from the operation
// under test and not from earlier contents.
void FillEverything()
{
    for (int32_t digit = 0; digit <= DigitCount; digit++) {
        DigitValues[digit] = 9;
        for (int32_t segment = 0; segment <= SegmentCount; segment++) {
            SegmentPattern[digit][segment] = 1;
            SweepLevel[digit][segment] = 5;
            SweepDirection[digit][segment] = -1;
        }
    }
    // The extra character copied is the terminating zero.
    std::memcpy(LastTimeText, "235959", TimeTextLength + 1);
}

::testing::AssertionResult EverythingZero()
{
    // Counting starts at 1 because row 0 and column 0 are unused: FillEverything dirties them too,
    // but no operation is required to clear them.
    for (int32_t digit = 1; digit <= DigitCount; digit++) {
        if (DigitValues[digit] != 0)
            return ::testing::AssertionFailure() << "DigitValues(" << digit << ")";
        for (int32_t segment = 1; segment <= SegmentCount; segment++)
            if (SegmentPattern[digit][segment] != 0 || SweepLevel[digit][segment] != 0 ||
                SweepDirection[digit][segment] != 0)
                return ::testing::AssertionFailure() << "a grid cell (" << digit << ", " << segment << ") is not 0";
    }
    // A zero in the first character is enough to make the text empty, so the characters behind it
    // are not looked at.
    if (LastTimeText[0] != 0)
        return ::testing::AssertionFailure() << "LastTimeText is \"" << LastTimeText << "\"";
    return ::testing::AssertionSuccess();
}

// Both operations leave the same state behind: every grid cell and digit value 0, the text empty.
struct StateOperation {
    const char* Name;
    // A plain function pointer lets one test body run both operations, as neither takes an
    // argument.
    void (*Operation)();
};

class ClockStateTest : public ::testing::TestWithParam<StateOperation> {};

TEST_P(ClockStateTest, ZeroesTheGridsAndEmptiesTheText)
{
    const StateOperation& operation = GetParam();
    FillEverything();
    operation.Operation();
    EXPECT_TRUE(EverythingZero()) << operation.Name;
}

// Name also becomes the suffix of the test's name, so it must be unique and made of letters,
// digits or underscores.
const StateOperation Operations[] = {{"Create", CreateClockState}, {"Release", ReleaseClockState}};

INSTANTIATE_TEST_SUITE_P(CreateAndRelease, ClockStateTest, ::testing::ValuesIn(Operations),
                         [](const ::testing::TestParamInfo<StateOperation>& info) {
                             return std::string(info.param.Name);
                         });

// Every digit and segment against the ids of tests/support/ExpectedBars.h.
TEST(ClockState, SegmentBarIdCoversTheFortyTwoIdentifiers)
{
    // Six digits of seven segments give the 42 ids, each compared with the tests' own mapping.
    for (int32_t digit = 1; digit <= ExpectedDigits; digit++)
        for (int32_t segment = 1; segment <= ExpectedSegments; segment++)
            EXPECT_EQ(ExpectedBarId(digit, segment), SegmentBarId(digit, segment))
                << "digit " << digit << ", segment " << segment;
}

}   // namespace
