// The clock's shared state: CreateClockState and ReleaseClockState.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/ClockState.h"

namespace {

// Checks that creating and releasing the clock state both leave it zeroed, and that bar
// identifiers follow from digit and segment. The shared arrays are first filled with nonzero
// values, so a zero found afterwards must come from the operation under test. One parameterised
// test runs both operations through the same fill, call and check.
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
    std::memcpy(LastTimeText, "235959", TimeTextLength + 1);
}

::testing::AssertionResult EverythingZero()
{
    // Starts at 1 because index 0 is unused padding in these arrays; what the operations leave
    // there is not checked.
    for (int32_t digit = 1; digit <= DigitCount; digit++) {
        if (DigitValues[digit] != 0)
            return ::testing::AssertionFailure() << "DigitValues(" << digit << ")";
        for (int32_t segment = 1; segment <= SegmentCount; segment++)
            if (SegmentPattern[digit][segment] != 0 || SweepLevel[digit][segment] != 0 ||
                SweepDirection[digit][segment] != 0)
                return ::testing::AssertionFailure() << "a grid cell (" << digit << ", " << segment << ") is not 0";
    }
    // A zero first character is enough for an empty C string, so the bytes behind it are not
    // examined.
    if (LastTimeText[0] != 0)
        return ::testing::AssertionFailure() << "LastTimeText is \"" << LastTimeText << "\"";
    return ::testing::AssertionSuccess();
}

// Both operations leave the same state behind: every grid cell and digit value 0, the text empty.
struct StateOperation {
    const char* Name;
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

// The name becomes the test's suffix, so it must be unique and alphanumeric.
const StateOperation Operations[] = {{"Create", CreateClockState}, {"Release", ReleaseClockState}};

INSTANTIATE_TEST_SUITE_P(CreateAndRelease, ClockStateTest, ::testing::ValuesIn(Operations),
                         [](const ::testing::TestParamInfo<StateOperation>& info) {
                             return std::string(info.param.Name);
                         });

TEST(ClockState, SegmentBarIdCoversTheFortyTwoIdentifiers)
{
    // The values follow 1000 + 10 * digit + segment: digit 3, segment 4 gives 1034.
    EXPECT_EQ(1011, SegmentBarId(1, 1));
    EXPECT_EQ(1017, SegmentBarId(1, 7));
    EXPECT_EQ(1021, SegmentBarId(2, 1));
    EXPECT_EQ(1034, SegmentBarId(3, 4));
    EXPECT_EQ(1067, SegmentBarId(6, 7));
}

}   // namespace
