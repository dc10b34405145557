// EncodeDigit against the clock's glyph table, written out here independently.
#include <gtest/gtest.h>

#include "model/DigitEncoding.h"
#include "tests/support/ExpectedGlyphs.h"

namespace {

const int32_t Sentinel = 77;

void FillFlags(SegmentFlagList& flags, int32_t value)
{
    for (int32_t index = 0; index <= SegmentCount; index++)
        flags[index] = value;
}

// One row of the table: the digit, its seven flags, and how many are lit.
struct GlyphRow {
    int32_t Digit;
    int32_t Flags[7];
    int32_t Lit;
};

// The glyph table, row by row, lit count included.
const GlyphRow GlyphRows[] = {
    {0, {1, 1, 1, 0, 1, 1, 1}, 6}, {1, {0, 0, 0, 0, 0, 1, 1}, 2}, {2, {0, 1, 1, 1, 1, 1, 0}, 5},
    {3, {0, 0, 1, 1, 1, 1, 1}, 5}, {4, {1, 0, 0, 1, 0, 1, 1}, 4}, {5, {1, 0, 1, 1, 1, 0, 1}, 5},
    {6, {1, 1, 1, 1, 1, 0, 1}, 6}, {7, {0, 0, 1, 0, 0, 1, 1}, 3}, {8, {1, 1, 1, 1, 1, 1, 1}, 7},
    {9, {1, 0, 1, 1, 1, 1, 1}, 6},
};

class GlyphTableTest : public ::testing::TestWithParam<GlyphRow> {};

TEST_P(GlyphTableTest, WritesAllSevenFlagsOfTheRowAndReturnsOne)
{
    const GlyphRow& row = GetParam();
    // Both starting contents: every entry must be written, the 0s and the 1s.
    for (int32_t start : {Sentinel, 0, 1}) {
        SegmentFlagList flags;
        FillFlags(flags, start);
        int32_t digit = row.Digit;
        EXPECT_EQ(1, EncodeDigit(digit, flags)) << "digit " << row.Digit;
        int32_t lit = 0;
        for (int32_t segment = 1; segment <= SegmentCount; segment++) {
            EXPECT_EQ(row.Flags[segment - 1], flags[segment])
                << "digit " << row.Digit << " segment " << segment << " start " << start;
            lit += flags[segment];
        }
        EXPECT_EQ(row.Lit, lit) << "digit " << row.Digit;
        EXPECT_EQ(start, flags[0]) << "entry 0 is not part of the list";
    }
}

INSTANTIATE_TEST_SUITE_P(AllDigits, GlyphTableTest, ::testing::ValuesIn(GlyphRows),
                         [](const ::testing::TestParamInfo<GlyphRow>& info) {
                             return "Digit" + std::to_string(info.param.Digit);
                         });

TEST(DigitEncoding, SharedTableAgreesWithTheRowsHere)
{
    // ExpectedGlyphs.h (used by the other tests) and the rows above are both the glyph table.
    for (const GlyphRow& row : GlyphRows)
        for (int32_t segment = 1; segment <= SegmentCount; segment++)
            EXPECT_EQ(row.Flags[segment - 1], ExpectedSegment(row.Digit, segment));
}

TEST(DigitEncoding, EightLightsAllSeven)
{
    SegmentFlagList flags;
    FillFlags(flags, 0);
    int32_t digit = 8;
    ASSERT_EQ(1, EncodeDigit(digit, flags));
    for (int32_t segment = 1; segment <= SegmentCount; segment++)
        EXPECT_EQ(1, flags[segment]) << "segment " << segment;
}

TEST(DigitEncoding, OneAfterEightLeavesExactlyTheFlagsOfOne)
{
    SegmentFlagList flags;
    FillFlags(flags, 0);
    int32_t eight = 8, one = 1;
    ASSERT_EQ(1, EncodeDigit(eight, flags));
    ASSERT_EQ(1, EncodeDigit(one, flags));
    const int32_t expected[SegmentCount + 1] = {0, 0, 0, 0, 0, 0, 1, 1};
    for (int32_t segment = 1; segment <= SegmentCount; segment++)
        EXPECT_EQ(expected[segment], flags[segment]) << "segment " << segment;
}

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

TEST(DigitEncoding, MiddleAndBottomAreDarkOnlyForTheirDigits)
{
    for (int32_t digit = 0; digit <= 9; digit++) {
        SegmentFlagList flags;
        FillFlags(flags, Sentinel);
        ASSERT_EQ(1, EncodeDigit(digit, flags));
        bool middleDark = digit == 0 || digit == 1 || digit == 7;
        bool bottomDark = digit == 1 || digit == 4 || digit == 7;
        EXPECT_EQ(middleDark ? 0 : 1, flags[4]) << "middle of " << digit;
        EXPECT_EQ(bottomDark ? 0 : 1, flags[5]) << "bottom of " << digit;
    }
}

class OutOfRangeDigitTest : public ::testing::TestWithParam<int32_t> {};

TEST_P(OutOfRangeDigitTest, WritesNothingReturnsZeroAndKeepsTheDigit)
{
    const int32_t value = GetParam();
    // A list holding a sentinel, and one holding the flags of 8 and then of 1.
    SegmentFlagList flags;
    FillFlags(flags, Sentinel);
    int32_t digit = value;
    EXPECT_EQ(0, EncodeDigit(digit, flags));
    for (int32_t index = 0; index <= SegmentCount; index++)
        EXPECT_EQ(Sentinel, flags[index]) << "entry " << index;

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

INSTANTIATE_TEST_SUITE_P(OutsideZeroToNine, OutOfRangeDigitTest,
                         ::testing::Values(10, -1, 11, 48, -10, INT32_MAX, INT32_MIN),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             int64_t value = info.param;
                             return value < 0 ? "Minus" + std::to_string(-value) : "Plus" + std::to_string(value);
                         });

}   // namespace
