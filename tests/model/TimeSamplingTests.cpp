// SampleTime (model/TimeSampling.cpp): one reading of the clock per call, and the change
// detection of the time text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/ClockState.h"
#include "model/TimeSampling.h"
#include "tests/support/ExpectedGlyphs.h"
#include "tests/support/ScriptedClock.h"

namespace {

// Builds the expected text independently of SampleTime. Each field is padded to two digits, so
// 9:05:07 gives "090507" and not "957".
std::string TextOf(const LocalTimeReading& reading)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d%02d", static_cast<int>(reading.Hour), static_cast<int>(reading.Minute),
                  static_cast<int>(reading.Second));
    return text;
}

// Fills every cell the refresh may write, and the ones it must never write, with sentinels.
void FillTimeStateWithSentinels()
{
    // Digit values become 70 to 76, which no real digit can equal. Pattern cells become 100 plus
    // ten times the digit plus the segment, so digit 6, segment 7 holds 167. Each cell has its own
    // number, so even a copy from one cell to another would be seen.
    for (int32_t digit = 0; digit <= DigitCount; digit++) {
        DigitValues[digit] = 70 + digit;
        for (int32_t segment = 0; segment <= SegmentCount; segment++)
            SegmentPattern[digit][segment] = 100 + 10 * digit + segment;
    }
}

// Kept apart from the time sentinels because the sweep grids must survive every SampleTime call,
// including one that finds a change. Levels start at 200 and directions at 300, so the two grids
// cannot be confused.
void FillSweepWithSentinels()
{
    for (int32_t digit = 0; digit <= DigitCount; digit++)
        for (int32_t segment = 0; segment <= SegmentCount; segment++) {
            SweepLevel[digit][segment] = 200 + 10 * digit + segment;
            SweepDirection[digit][segment] = 300 + 10 * digit + segment;
        }
}

// LastTimeText, DigitValues and all 42 SegmentPattern cells are those of the text.
::testing::AssertionResult TimeStateShows(const std::string& text)
{
    // The text is checked first; the loop below then derives the digits from the expected text,
    // not from LastTimeText.
    if (std::strlen(LastTimeText) != TimeTextLength || text != LastTimeText)
        return ::testing::AssertionFailure()
               << "LastTimeText is \"" << LastTimeText << "\", expected \"" << text << "\"";
    for (int32_t digit = 1; digit <= DigitCount; digit++) {
        // The text counts from 0 and DigitValues from 1, so for "123456" digit 3 is text[2], the
        // character '3', with the value 3.
        int32_t value = text[digit - 1] - '0';
        if (DigitValues[digit] != value)
            return ::testing::AssertionFailure()
                   << "DigitValues(" << digit << ") is " << DigitValues[digit] << ", expected " << value;
        for (int32_t segment = 1; segment <= SegmentCount; segment++)
            if (SegmentPattern[digit][segment] != ExpectedSegment(value, segment))
                return ::testing::AssertionFailure() << "SegmentPattern(" << digit << ", " << segment << ") is "
                                                     << SegmentPattern[digit][segment] << " for " << text;
    }
    return ::testing::AssertionSuccess();
}

// The sentinels of FillTimeStateWithSentinels are all still there (1..6 x 1..7 and index 0).
::testing::AssertionResult TimeSentinelsIntact()
{
    // Index 0 is included here, unlike in TimeStateShows, since a call without a change may write
    // nothing at all.
    for (int32_t digit = 0; digit <= DigitCount; digit++) {
        if (DigitValues[digit] != 70 + digit)
            return ::testing::AssertionFailure() << "DigitValues(" << digit << ") was written";
        for (int32_t segment = 0; segment <= SegmentCount; segment++)
            if (SegmentPattern[digit][segment] != 100 + 10 * digit + segment)
                return ::testing::AssertionFailure()
                       << "SegmentPattern(" << digit << ", " << segment << ") was written";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SweepSentinelsIntact()
{
    for (int32_t digit = 0; digit <= DigitCount; digit++)
        for (int32_t segment = 0; segment <= SegmentCount; segment++)
            if (SweepLevel[digit][segment] != 200 + 10 * digit + segment ||
                SweepDirection[digit][segment] != 300 + 10 * digit + segment)
                return ::testing::AssertionFailure() << "sweep cell (" << digit << ", " << segment << ") was written";
    return ::testing::AssertionSuccess();
}

class TimeSampling : public ::testing::Test {
protected:
    // The observer is removed first, so that none left from another test runs during this one.
    // CreateClockState then empties LastTimeText, which is what makes the first sample of each
    // test a change.
    void SetUp() override
    {
        ClockReadObserver = 0;
        CreateClockState();
        SetClock(0, 0, 0);
    }
    void TearDown() override
    {
        ClockReadObserver = 0;
    }

    // One SampleTime call that must take exactly one reading.
    int32_t SampleOnce()
    {
        // The difference is compared, not the total, because several samples may run under one
        // script. EXPECT is used since gtest's ASSERT macros cannot leave a function that returns
        // a value.
        int32_t before = ClockReadCount();
        int32_t result = SampleTime();
        EXPECT_EQ(before + 1, ClockReadCount()) << "SampleTime reads the clock once per call";
        return result;
    }
};

TEST_F(TimeSampling, FirstCallAfterStartUpRefreshesEverything)
{
    SetClock(12, 34, 56);
    EXPECT_EQ(1, SampleOnce());
    EXPECT_TRUE(TimeStateShows("123456"));
}

TEST_F(TimeSampling, FirstCallAtMidnightStillSeesAChange)
{
    // DigitValues are already 0 after set-up; only the empty text makes this a change.
    SetClock(0, 0, 0);
    EXPECT_EQ(1, SampleOnce());
    EXPECT_TRUE(TimeStateShows("000000"));
}

TEST_F(TimeSampling, LeadingZerosStayAtNineOhFiveOhSeven)
{
    SetClock(9, 5, 7);
    EXPECT_EQ(1, SampleOnce());
    // The leading 0 only fills the unused entry 0; the digits of 09:05:07 follow from index 1.
    const int32_t expected[DigitCount + 1] = {0, 0, 9, 0, 5, 0, 7};
    for (int32_t digit = 1; digit <= DigitCount; digit++)
        EXPECT_EQ(expected[digit], DigitValues[digit]) << "digit " << digit;
    EXPECT_TRUE(TimeStateShows("090507"));
}

TEST_F(TimeSampling, OnePmGivesTheHourDigitsOneAndThree)
{
    // Shows that the hour is kept on the 24-hour scale: 13 gives the digits 1 and 3, where a
    // 12-hour clock would give 0 and 1.
    const LocalTimeReading times[] = {{13, 0, 0}, {13, 7, 42}, {13, 59, 59}};
    for (const LocalTimeReading& time : times) {
        SetClock(time.Hour, time.Minute, time.Second);
        EXPECT_EQ(1, SampleOnce());
        EXPECT_EQ(1, DigitValues[1]);
        EXPECT_EQ(3, DigitValues[2]);
        EXPECT_TRUE(TimeStateShows(TextOf(time)));
    }
}

TEST_F(TimeSampling, MidnightShowsZeroInEveryDigit)
{
    // Starting from 23:59:59 makes sure that the zeros are written by the sample at midnight and
    // are not merely left from CreateClockState.
    SetClock(23, 59, 59);
    ASSERT_EQ(1, SampleOnce());
    ASSERT_TRUE(TimeStateShows("235959"));
    SetClock(0, 0, 0);
    EXPECT_EQ(1, SampleOnce());
    for (int32_t digit = 1; digit <= DigitCount; digit++) {
        EXPECT_EQ(0, DigitValues[digit]) << "digit " << digit;
        // The glyph table's columns count from 0 and the segments from 1, so segment 7 is compared
        // with column 6.
        for (int32_t segment = 1; segment <= SegmentCount; segment++)
            EXPECT_EQ(ExpectedGlyph[0][segment - 1], SegmentPattern[digit][segment])
                << "digit " << digit << " segment " << segment;
    }
    EXPECT_STREQ("000000", LastTimeText);
}

TEST_F(TimeSampling, AClockSetBackIsAChangeLikeAnyOther)
{
    struct SetBack {
        LocalTimeReading From, To;
    };
    const SetBack cases[] = {
        {{12, 0, 0}, {11, 59, 59}},    // one second back
        {{3, 0, 0}, {2, 0, 0}},        // end of daylight-saving time
        {{18, 30, 15}, {9, 30, 15}},   // another time zone
        {{0, 0, 1}, {0, 0, 0}},
    };
    // Each case first brings the state to the earlier reading, then sets the clock back. The
    // change must be found by inequality: a test for a later time would miss all four cases.
    for (const SetBack& change : cases) {
        SetClock(change.From.Hour, change.From.Minute, change.From.Second);
        SampleOnce();
        ASSERT_TRUE(TimeStateShows(TextOf(change.From)));
        SetClock(change.To.Hour, change.To.Minute, change.To.Second);
        EXPECT_EQ(1, SampleOnce()) << TextOf(change.From) << " -> " << TextOf(change.To);
        EXPECT_TRUE(TimeStateShows(TextOf(change.To)));
        EXPECT_EQ(0, SampleOnce()) << "the set-back time, taken again, is no change";
    }
}

TEST_F(TimeSampling, NoWriteWithinTheSameSecond)
{
    SetClock(12, 34, 56);
    ASSERT_EQ(1, SampleOnce());
    // The whole buffer is saved, not only the text up to its terminator, so that a write behind
    // the terminator is noticed too.
    char savedText[sizeof LastTimeText];
    std::memcpy(savedText, LastTimeText, sizeof LastTimeText);
    // LastTimeText is left alone, so the clock still matches it and the next call must find no
    // change. Any needless refresh would replace a sentinel.
    FillTimeStateWithSentinels();
    FillSweepWithSentinels();

    for (int32_t call = 0; call < 5; call++) {
        EXPECT_EQ(0, SampleOnce()) << "call " << call;
        EXPECT_EQ(0, std::memcmp(savedText, LastTimeText, sizeof LastTimeText));
        EXPECT_TRUE(TimeSentinelsIntact()) << "call " << call;
        EXPECT_TRUE(SweepSentinelsIntact()) << "call " << call;
    }
}

TEST_F(TimeSampling, ChangeIsDetectedAgainstLastTimeTextItself)
{
    // The text is taken as the last one, whoever wrote it: no other memory of the last sample.
    std::memcpy(LastTimeText, "123456", TimeTextLength + 1);
    // The digit values now disagree with the text on purpose: if SampleTime compared digits
    // instead of the text, it would report a change here.
    FillTimeStateWithSentinels();
    SetClock(12, 34, 56);
    EXPECT_EQ(0, SampleOnce());
    EXPECT_STREQ("123456", LastTimeText);
    EXPECT_TRUE(TimeSentinelsIntact());

    // And a text that differs from the clock's by one character is a change.
    std::memcpy(LastTimeText, "123457", TimeTextLength + 1);
    EXPECT_EQ(1, SampleOnce());
    EXPECT_TRUE(TimeStateShows("123456"));
}

TEST_F(TimeSampling, SecondsUnitsChangeRewritesAllDigitsAndAll42Cells)
{
    SetClock(12, 34, 56);
    ASSERT_EQ(1, SampleOnce());
    // With sentinels everywhere, a refresh that rewrote only the digit that changed would leave
    // digits 1 to 5 at 71 to 75 and fail.
    FillTimeStateWithSentinels();
    FillSweepWithSentinels();
    SetClock(12, 34, 57);
    EXPECT_EQ(1, SampleOnce());
    // Unchanged digits 1..5 are rewritten with their equal values, digit 6 with the new one.
    EXPECT_TRUE(TimeStateShows("123457"));
    // The unused entries (index 0) and the sweep grids are not SampleTime's to write.
    EXPECT_EQ(70, DigitValues[0]);
    // Column 0 and row 0 must still hold their sentinels, for instance 130 in column 0 of digit 3
    // and 104 in row 0 at segment 4.
    for (int32_t digit = 0; digit <= DigitCount; digit++)
        EXPECT_EQ(100 + 10 * digit, SegmentPattern[digit][0]) << "column 0, digit " << digit;
    for (int32_t segment = 0; segment <= SegmentCount; segment++)
        EXPECT_EQ(100 + segment, SegmentPattern[0][segment]) << "row 0, segment " << segment;
    EXPECT_TRUE(SweepSentinelsIntact());
}

TEST_F(TimeSampling, EveryTextOfADayIsTakenAndShown)
{
    // Each second of a day, read in order: every call is a change and shows that second.
    for (int32_t hour = 0; hour < 24; hour++)
        for (int32_t minute = 0; minute < 60; minute++)
            for (int32_t second = 0; second < 60; second++) {
                // The count is expected to be 1 on every round, so it has to begin again with each
                // SetClock. The first round, 00:00:00, is a change only because SetUp emptied the
                // text. The ASSERTs end the test at the first wrong second instead of reporting up
                // to 86400 of them.
                SetClock(hour, minute, second);
                ASSERT_EQ(1, SampleTime());
                ASSERT_EQ(1, ClockReadCount());
                LocalTimeReading reading = {hour, minute, second};
                ASSERT_TRUE(TimeStateShows(TextOf(reading)));
            }
}

TEST_F(TimeSampling, TheOneReadingComesBeforeAnyWrite)
{
    // Static so that the lambda can reach it without a capture; cleared because it outlives one
    // run of the test.
    static std::vector<std::string> textsAtReading;
    textsAtReading.clear();
    // Copies the text as it stands at the moment of the reading. If SampleTime wrote before it
    // read, the copy would already differ from the text the previous call left.
    ClockReadObserver = [] { textsAtReading.push_back(LastTimeText); };
    SetClock(12, 34, 56);
    SampleTime();
    SetClock(12, 34, 57);
    SampleTime();
    SampleTime();
    // Three calls give three entries, although the last one falls in the same second and changes
    // nothing. Each entry holds the text of the call before: empty, then "123456", then "123457".
    ASSERT_EQ(3u, textsAtReading.size());
    EXPECT_EQ("", textsAtReading[0]);
    EXPECT_EQ("123456", textsAtReading[1]);
    EXPECT_EQ("123457", textsAtReading[2]);
}

// The clock's carries. A clock read once per field would combine fields from both sides of
// the carry (12:59:59 -> 13:00:00 could give 12:00:00); one reading per call never does.
struct Carry {
    LocalTimeReading Before, After;
};

// The carries run into the minute, the hour and the day, so two, four and then all six digits
// change at once, or nearly so.
const Carry Carries[] = {
    {{12, 34, 59}, {12, 35, 0}},
    {{12, 59, 59}, {13, 0, 0}},
    {{23, 59, 59}, {0, 0, 0}},
};

// Inherits the set-up and SampleOnce of TimeSampling and adds the carry as the parameter.
class CarryTest : public TimeSampling, public ::testing::WithParamInterface<Carry> {};

TEST_P(CarryTest, EveryCallShowsOneConsistentReading)
{
    const Carry& carry = GetParam();
    const std::string beforeText = TextOf(carry.Before);
    const std::string afterText = TextOf(carry.After);

    // The carry falls after the first, second or third reading that a call could take.
    for (int32_t readingsBeforeCarry = 1; readingsBeforeCarry <= 3; readingsBeforeCarry++) {
        SCOPED_TRACE(::testing::Message()
                     << beforeText << " -> " << afterText << ", carry after " << readingsBeforeCarry << " readings");
        // Each round starts again from the empty text, so the sample of the time before the carry
        // has to count as a change.
        CreateClockState();
        SetClock(carry.Before.Hour, carry.Before.Minute, carry.Before.Second);
        ASSERT_EQ(1, SampleOnce());
        ASSERT_TRUE(TimeStateShows(beforeText));

        std::vector<LocalTimeReading> script;
        // Six readings, one for each call below. With two readings before the carry the script is
        // before, before, after, after, after, after.
        for (int32_t index = 0; index < 6; index++)
            script.push_back(index < readingsBeforeCarry ? carry.Before : carry.After);
        ScriptClock(script.data(), static_cast<int32_t>(script.size()));

        std::string shown = beforeText;
        for (size_t call = 0; call < script.size(); call++) {
            int32_t result = SampleOnce();
            const std::string expected = TextOf(script[call]);
            // A change is due only when the reading differs from what was last shown. For that
            // same script the results are 0, 0, 1, 0, 0, 0, since the time before the carry is
            // already shown when the script begins.
            EXPECT_EQ(expected != shown ? 1 : 0, result) << "call " << call;
            EXPECT_TRUE(TimeStateShows(expected)) << "call " << call;
            shown = expected;
        }
    }
}

TEST_P(CarryTest, TheCallAfterTheCarryTakesTheNewTimeAtOnce)
{
    // Readings straddling the carry, one per call: before, after, after.
    const Carry& carry = GetParam();
    // No sample is taken before this script, so the text is still empty and the first reading
    // counts as a change too. The expected results are 1, 1, 0.
    const LocalTimeReading script[] = {carry.Before, carry.After, carry.After};
    ScriptClock(script, 3);
    EXPECT_EQ(1, SampleOnce());
    EXPECT_TRUE(TimeStateShows(TextOf(carry.Before)));
    EXPECT_EQ(1, SampleOnce());
    EXPECT_TRUE(TimeStateShows(TextOf(carry.After)));
    EXPECT_EQ(0, SampleOnce()) << "no extra change one pass later";
    EXPECT_TRUE(TimeStateShows(TextOf(carry.After)));
}

INSTANTIATE_TEST_SUITE_P(CarriesOfTheClock, CarryTest, ::testing::ValuesIn(Carries),
                         [](const ::testing::TestParamInfo<Carry>& info) {
                             // Only the time before the carry enters the name, giving From123459
                             // for the first, so a new carry needs a Before that no other one has.
                             return "From" + TextOf(info.param.Before);
                         });

}   // namespace
