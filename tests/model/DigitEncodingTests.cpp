// EncodeDigit (model/DigitEncoding.cpp) against the tests' one glyph table.
#include <gtest/gtest.h>

#include "model/DigitEncoding.h"
#include "tests/support/ExpectedGlyphs.h"

namespace {

// Neither 0 nor 1, so an entry that EncodeDigit leaves unwritten cannot pass for a flag.
const int32_t Sentinel = 77;

// Entry 0 is filled as well, so that the tests can tell whether the unused entry was touched.
void FillFlags(SegmentFlagList& flags, int32_t value)
{
    for (int32_t index = 0; index <= SegmentCount; index++)
        flags[index] = value;
}

class GlyphTableTest : public ::testing::TestWithParam<int32_t> {};

TEST_P(GlyphTableTest, WritesAllSevenFlagsOfTheRowAndReturnsOne)
{
    const int32_t value = GetParam();
    // Every starting content: every entry must be written, the 0s and the 1s.
    for (int32_t start : {Sentinel, 0, 1}) {
        // A fresh list for each start value: an encoder that wrote only the 1s would pass on a
        // list of 0s but fail on a list of 1s.
        SegmentFlagList flags;
        FillFlags(flags, start);
        int32_t digit = value;
        EXPECT_EQ(1, EncodeDigit(digit, flags)) << "digit " << value;
        for (int32_t segment = 1; segment <= SegmentCount; segment++)
            EXPECT_EQ(ExpectedSegment(value, segment), flags[segment])
                << "digit " << value << " segment " << segment << " start " << start;
        EXPECT_EQ(start, flags[0]) << "entry 0 is not part of the list";
    }
}

// Range excludes its upper end, so the values run from 0 to 9.
INSTANTIATE_TEST_SUITE_P(AllDigits, GlyphTableTest, ::testing::Range(0, 10),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return "Digit" + std::to_string(info.param);
                         });

// Encodes two digits into the same list, for all 100 pairs. A flag of the first digit that the
// second call failed to overwrite would show up wherever their rows differ.
TEST(DigitEncoding, EveryDigitAfterEveryDigitLeavesOnlyItsOwnRow)
{
    for (int32_t first = 0; first <= 9; first++) {
        for (int32_t second = 0; second <= 9; second++) {
            SegmentFlagList flags;
            FillFlags(flags, Sentinel);
            ASSERT_EQ(1, EncodeDigit(first, flags));
            ASSERT_EQ(1, EncodeDigit(second, flags));
            for (int32_t segment = 1; segment <= SegmentCount; segment++)
                EXPECT_EQ(ExpectedSegment(second, segment), flags[segment])
                    << first << " then " << second << ", segment " << segment;
        }
    }
}

class OutOfRangeDigitTest : public ::testing::TestWithParam<int32_t> {};

TEST_P(OutOfRangeDigitTest, WritesNothingAndReturnsZero)
{
    const int32_t value = GetParam();
    // A list holding a sentinel, and one holding the flags of 8 and then of 1.
    SegmentFlagList flags;
    // The first check starts from sentinels, and its loop includes entry 0, so a single write
    // anywhere in the list is noticed.
    FillFlags(flags, Sentinel);
    int32_t digit = value;
    EXPECT_EQ(0, EncodeDigit(digit, flags));
    for (int32_t index = 0; index <= SegmentCount; index++)
        EXPECT_EQ(Sentinel, flags[index]) << "entry " << index;

    // The second check starts from valid flags: a rejected digit must leave the previous glyph in
    // place, not blank it.
    for (int32_t previous : {8, 1}) {
        SegmentFlagList held;
        FillFlags(held, Sentinel);
        ASSERT_EQ(1, EncodeDigit(previous, held));
        EXPECT_EQ(0, EncodeDigit(digit, held));
        for (int32_t segment = 1; segment <= SegmentCount; segment++)
            EXPECT_EQ(ExpectedSegment(previous, segment), held[segment])
                << "flags of " << previous << " kept, segment " << segment;
    }
}

// 10 and -1 lie directly outside the accepted range, and the two INT32 limits are the furthest
// values possible.
INSTANTIATE_TEST_SUITE_P(OutsideZeroToNine, OutOfRangeDigitTest,
                         ::testing::Values(10, -1, 11, 48, -10, INT32_MAX, INT32_MIN),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             // Widened before the sign is changed, because INT32_MIN has no
                             // positive counterpart in 32 bits; here it becomes Minus2147483648.
                             // The words stand in for the sign, which a test name may not contain.
                             int64_t value = info.param;
                             return value < 0 ? "Minus" + std::to_string(-value) : "Plus" + std::to_string(value);
                         });

}   // namespace
