// The main loop's passes and its sweep rule, against a recording window layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "driver/MainLoop.h"
#include "model/ClockState.h"
#include "model/RandomGenerator.h"
#include "model/StartLevels.h"
#include "model/TimeSampling.h"
#include "tests/loop/RecordingWindowLayer.h"
#include "tests/support/ExpectedBars.h"
#include "tests/support/ExpectedGlyphs.h"
#include "tests/support/ExpectedStartLevels.h"
#include "tests/support/ScriptedClock.h"
#include "window/RunFlag.h"

namespace {

// The loop works on globals (pattern, sweep levels and directions, RunFlag, RandomState), so what
// one test leaves would reach the next. Each test therefore starts from a state built anew in
// SetUp. The model's arrays count digits and segments from 1.
class MainLoop : public ::testing::Test {
protected:
    // ClockMain's set-up and the part of the window build that touches the model: shared
    // state created, directions 1, the first sample, start levels drawn in bar order, RunFlag 1.
    void SetUpClockAt(int32_t hour, int32_t minute, int32_t second)
    {
        ResetRecording();
        CreateClockState();
        for (int32_t digit = 1; digit <= DigitCount; digit++)
            for (int32_t segment = 1; segment <= SegmentCount; segment++)
                SweepDirection[digit][segment] = 1;
        // The clock has to be set before SampleTime, which turns its reading into the pattern that
        // the first pass shows.
        SetClock(hour, minute, second);
        SampleTime();
        SetClock(hour, minute, second);   // the passes' readings are counted from 0
        // The draws depend on this seed and on their order. Another seed, or the two loops
        // swapped, would give levels that no longer match ExpectedStartLevel.
        RandomState = 0xFFFFFFFFu;
        for (int32_t digit = 1; digit <= DigitCount; digit++)
            for (int32_t segment = 1; segment <= SegmentCount; segment++)
                SweepLevel[digit][segment] = DrawStartLevel();
        RunFlag = 1;
        // Drops what the set-up itself recorded, so that entry 0 of RecordedCalls is the first
        // request of the first pass.
        ClearCalls();
    }

    void SetUp() override
    {
        // Tests that expect the reading 123456 rely on this time; a test that needs another calls
        // SetUpClockAt again.
        SetUpClockAt(12, 34, 56);
    }

    void TearDown() override
    {
        // The clock observer, the pump hook, the flag and the seed are globals too; a hook left in
        // place would act inside the next test's passes.
        StopRecordingClock();
        PumpHook = 0;
        RunFlag = 0;
        RandomState = 0xFFFFFFFFu;
    }

    // Writes the pattern past the clock. It lasts only while the sampled time stays the same,
    // since SampleTime rewrites the pattern when the time changes.
    static void SetWholePattern(int32_t value)
    {
        for (int32_t digit = 1; digit <= DigitCount; digit++)
            for (int32_t segment = 1; segment <= SegmentCount; segment++)
                SegmentPattern[digit][segment] = value;
    }
};

// The requests one pass must make for the given lit flags and the levels after the pass,
// followed by the clock reading and PumpStep(10).
std::vector<Call> ExpectedPass(const int32_t lit[6][7], const int32_t levelAfter[6][7], int32_t reading)
{
    std::vector<Call> calls;
    for (int32_t digit = 1; digit <= 6; digit++)
        for (int32_t segment = 1; segment <= 7; segment++) {
            // Bar ids carry digit and segment in their last two places: digit 2, segment 4 is bar
            // 1024. The flag and level tables here count from 0, hence the "- 1" in their indexes.
            int32_t barId = ExpectedBarId(digit, segment);
            // A lit bar takes two calls, page before position, and a dark bar one. A pass is thus
            // 42 pages, one position for each lit bar, the reading and the pump step: 45 calls
            // with a single bar lit.
            if (lit[digit - 1][segment - 1]) {
                calls.push_back(PageCall(barId, ExpectedLitPage));
                calls.push_back(PosCall(barId, levelAfter[digit - 1][segment - 1]));
            } else {
                calls.push_back(PageCall(barId, ExpectedDarkPage));
            }
        }
    // The reading is one decimal number, hours, minutes and seconds side by side: 12:34:56 is
    // 123456.
    calls.push_back(ClockReadCall(reading));
    calls.push_back(PumpCall(10));
    return calls;
}

// Lit flags of a six-character time text, from the glyph table.
void LitFlagsOf(const char* text, int32_t lit[6][7])
{
    // The text must be six digits without colons: each character minus '0' is the digit looked up,
    // so '5' gives 5.
    for (int32_t digit = 1; digit <= 6; digit++)
        for (int32_t segment = 1; segment <= 7; segment++)
            lit[digit - 1][segment - 1] = ExpectedSegment(text[digit - 1] - '0', segment);
}

// A recorded call's bar and value as the loop gave them.
int32_t BarOf(const Call& call)
{
    return static_cast<int32_t>(call.Target);
}

// What the value means depends on the call's kind, a page for SetBarPageCall and a level for
// SetBarPosCall, so callers check the kind first.
int32_t ValueOf(const Call& call)
{
    return static_cast<int32_t>(call.First);
}

// The set of bars that got page 5 in one pass.
std::set<int32_t> LitBarsOf(const std::vector<Call>& pass)
{
    // A set forgets order and repeats; it tells which bars were lit, not when or how often. Tests
    // that care about order compare the calls themselves.
    std::set<int32_t> bars;
    for (const Call& call : pass)
        if (call.Kind == SetBarPageCall && ValueOf(call) == ExpectedLitPage)
            bars.insert(BarOf(call));
    return bars;
}

// The expected counterpart of LitBarsOf, built from the glyph table rather than from the model's
// pattern, so that the two can disagree.
std::set<int32_t> LitBarsOfText(const char* text)
{
    std::set<int32_t> bars;
    for (int32_t digit = 1; digit <= 6; digit++)
        for (int32_t segment = 1; segment <= 7; segment++)
            if (ExpectedSegment(text[digit - 1] - '0', segment))
                bars.insert(ExpectedBarId(digit, segment));
    return bars;
}

TEST_F(MainLoop, FirstPassOfTheStartTimeInExactOrder)
{
    // 12:34:56, the generator's start levels, all moving up: a lit thumb shows start level + 1.
    int32_t lit[6][7], levelAfter[6][7];
    LitFlagsOf("123456", lit);
    // Levels are filled in for dark bars as well, although ExpectedPass reads only those of lit
    // ones.
    for (int32_t digit = 1; digit <= 6; digit++)
        for (int32_t segment = 1; segment <= 7; segment++)
            levelAfter[digit - 1][segment - 1] = ExpectedStartLevel[digit][segment] + 1;
    MainLoopPass();
    EXPECT_TRUE(CallsAre(ExpectedPass(lit, levelAfter, 123456), RecordedCalls, "the pass"));
}

TEST_F(MainLoop, KnownPatternRequestOrder)
{
    // A hand-made pattern (not a time): lit where digit + segment is odd, and digit 3 all lit.
    int32_t lit[6][7], levelAfter[6][7];
    for (int32_t digit = 1; digit <= 6; digit++)
        for (int32_t segment = 1; segment <= 7; segment++) {
            // Digit 1, segment 2 is lit (sum 3) and digit 1, segment 1 is dark (sum 2); digit 3,
            // segment 1 is lit in spite of its even sum 4.
            int32_t on = digit == 3 || (digit + segment) % 2 == 1 ? 1 : 0;
            SegmentPattern[digit][segment] = on;
            SweepLevel[digit][segment] = 2;
            SweepDirection[digit][segment] = segment <= 3 ? 1 : -1;
            lit[digit - 1][segment - 1] = on;
            // From level 2 a lit segment goes to 3 or 1 by its direction, and a dark one stays at
            // 2. No level reaches 0 or 5, so no turn mixes into this test of the order.
            levelAfter[digit - 1][segment - 1] = on ? (segment <= 3 ? 3 : 1) : 2;
        }
    MainLoopPass();
    EXPECT_TRUE(CallsAre(ExpectedPass(lit, levelAfter, 123456), RecordedCalls, "the pass"));
}

TEST_F(MainLoop, OnlyExactlyOneIsLit)
{
    SetWholePattern(0);
    // The values 2 and -1 tell a comparison with 1 apart from a mere test for nonzero, which would
    // light all three segments.
    SegmentPattern[1][1] = 2;
    SegmentPattern[1][2] = -1;
    SegmentPattern[1][3] = 1;
    SweepLevel[1][1] = SweepLevel[1][2] = SweepLevel[1][3] = 2;
    MainLoopPass();
    EXPECT_EQ(PageCall(1011, ExpectedDarkPage), RecordedCalls[0]);
    EXPECT_EQ(PageCall(1012, ExpectedDarkPage), RecordedCalls[1]);
    // The two dark bars take one entry each, so the lit third bar has its page at index 2 and its
    // position at 3: level 2 plus the set-up's direction 1.
    EXPECT_EQ(PageCall(1013, ExpectedLitPage), RecordedCalls[2]);
    EXPECT_EQ(PosCall(1013, 3), RecordedCalls[3]);
    EXPECT_EQ(2, SweepLevel[1][1]);
    EXPECT_EQ(2, SweepLevel[1][2]);
}

TEST_F(MainLoop, EverySegmentBeforeTheClockReadingThenPumpStepLast)
{
    const LocalTimeReading script[] = {{12, 34, 56}, {12, 34, 57}, {12, 34, 57}, {12, 34, 58}, {12, 35, 0}};
    ScriptClock(script, 5);
    for (int pass = 0; pass < 8; pass++)
        MainLoopPass();
    std::vector<std::vector<Call>> passes = RecordedPasses();
    ASSERT_EQ(8u, passes.size());
    for (size_t pass = 0; pass < passes.size(); pass++) {
        SCOPED_TRACE(::testing::Message() << "pass " << pass);
        const std::vector<Call>& calls = passes[pass];
        // 42 pages, the reading and the pump step are the least a pass can hold; stopping here
        // also keeps the index size() - 2 below in range.
        ASSERT_GE(calls.size(), 44u);
        // The last two entries: the one clock reading of SampleTime, then PumpStep(10).
        EXPECT_EQ(ReadLocalTimeCall, calls[calls.size() - 2].Kind);
        EXPECT_EQ(PumpCall(10), calls.back());
        // Before them: only bar requests, every bar's page once, in bar order.
        std::vector<int32_t> pagedBars;
        // Adding 2 to the index, rather than taking 2 from the unsigned size, leaves out the last
        // two entries without any risk of wrapping below zero.
        for (size_t index = 0; index + 2 < calls.size(); index++) {
            const Call& call = calls[index];
            ASSERT_TRUE(call.Kind == SetBarPageCall || call.Kind == SetBarPosCall) << call;
            if (call.Kind == SetBarPageCall)
                pagedBars.push_back(BarOf(call));
            else   // a position request follows the page 5 of its own bar
                EXPECT_EQ(PageCall(BarOf(call), ExpectedLitPage), calls[index - 1]);
        }
        // Comparing whole lists catches a bar that is missing, paged twice or out of turn.
        std::vector<int32_t> barOrder;
        for (int32_t digit = 1; digit <= 6; digit++)
            for (int32_t segment = 1; segment <= 7; segment++)
                barOrder.push_back(SegmentBarId(digit, segment));
        EXPECT_EQ(barOrder, pagedBars);
    }
    EXPECT_EQ(8, ClockReadCount());
}

TEST_F(MainLoop, RangeIsNeverSetByTheLoop)
{
    // Twenty passes are two full sweeps of ten, so both turning points are covered.
    for (int pass = 0; pass < 20; pass++)
        MainLoopPass();
    for (const Call& call : RecordedCalls)
        EXPECT_NE(SetBarRangeCall, call.Kind) << call;
}

TEST_F(MainLoop, LevelFourReachesFiveAndTurnsInTheSamePass)
{
    SetWholePattern(0);
    SegmentPattern[2][4] = 1;
    SweepLevel[2][4] = 4;
    SweepDirection[2][4] = 1;
    MainLoopPass();
    EXPECT_EQ(5, SweepLevel[2][4]);
    EXPECT_EQ(-1, SweepDirection[2][4]);
    std::vector<std::vector<Call>> passes = RecordedPasses();
    ASSERT_EQ(1u, passes.size());
    EXPECT_EQ(44u + 1u, passes[0].size());   // 42 pages, one position, the reading, the pump
    // Seven dark bars of digit 1 and three of digit 2 come first, one entry each, which puts the
    // page at index 10 and the position at 11.
    EXPECT_EQ(PageCall(1024, ExpectedLitPage), passes[0][7 + 3]);
    EXPECT_EQ(PosCall(1024, 5), passes[0][7 + 4]);

    // The turn was made in the pass that showed 5, so this pass goes straight to 4 and the end
    // level is not shown twice.
    ClearCalls();
    MainLoopPass();
    EXPECT_EQ(4, SweepLevel[2][4]);
    EXPECT_EQ(-1, SweepDirection[2][4]);
    EXPECT_EQ(PosCall(1024, 4), RecordedCalls[7 + 4]);
}

TEST_F(MainLoop, ReachingZeroTurnsToOneInTheSamePass)
{
    SetWholePattern(0);
    SegmentPattern[5][7] = 1;
    SweepLevel[5][7] = 1;
    SweepDirection[5][7] = -1;
    MainLoopPass();
    EXPECT_EQ(0, SweepLevel[5][7]);
    EXPECT_EQ(1, SweepDirection[5][7]);
    // Four digits of seven dark bars and six more of digit 5 stand before it: index 34 for the
    // page, 35 for the position.
    EXPECT_EQ(PageCall(1057, ExpectedLitPage), RecordedCalls[4 * 7 + 6]);
    EXPECT_EQ(PosCall(1057, 0), RecordedCalls[4 * 7 + 7]);

    ClearCalls();
    MainLoopPass();
    EXPECT_EQ(1, SweepLevel[5][7]);
    EXPECT_EQ(1, SweepDirection[5][7]);
    EXPECT_EQ(PosCall(1057, 1), RecordedCalls[4 * 7 + 7]);
}

TEST_F(MainLoop, EachStartLevelSweepsZeroToFiveAndBack)
{
    // Positions of a segment lit from the start, one per pass, for each start level.
    const int32_t expected[4][12] = {
        {2, 3, 4, 5, 4, 3, 2, 1, 0, 1, 2, 3},
        {3, 4, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4},
        {4, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5},
        {5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 4},
    };
    SetWholePattern(0);
    for (int32_t start = 1; start <= 4; start++) {
        // The start level doubles as the segment number in digit 1, so bars 1011 to 1014 sweep
        // side by side, each from its own level.
        SegmentPattern[1][start] = 1;
        SweepLevel[1][start] = start;
        SweepDirection[1][start] = 1;
    }
    for (int32_t pass = 0; pass < 12; pass++) {
        ClearCalls();
        MainLoopPass();
        std::vector<Call> positions;
        for (const Call& call : RecordedCalls)
            if (call.Kind == SetBarPosCall)
                positions.push_back(call);
        // Positions come in bar order, so once there are exactly four, entry start - 1 belongs to
        // bar 1010 + start.
        ASSERT_EQ(4u, positions.size());
        for (int32_t start = 1; start <= 4; start++)
            EXPECT_EQ(PosCall(1010 + start, expected[start - 1][pass]), positions[start - 1])
                << "start level " << start << ", pass " << pass;
    }
}

TEST_F(MainLoop, LitLevelsNeverLeaveZeroToFive)
{
    SetWholePattern(1);   // the clock stays at 12:34:56, so SampleTime never rewrites it
    // One row and one column more than needed, so that it takes the same indexes from 1 as the
    // model's arrays.
    int32_t previous[DigitCount + 1][SegmentCount + 1];
    std::vector<std::vector<int32_t>> history;
    for (int32_t pass = 0; pass < 1000; pass++) {
        for (int32_t digit = 1; digit <= DigitCount; digit++)
            for (int32_t segment = 1; segment <= SegmentCount; segment++)
                previous[digit][segment] = SweepLevel[digit][segment];
        ClearCalls();
        MainLoopPass();
        std::vector<int32_t> levels;
        size_t index = 0;
        for (int32_t digit = 1; digit <= DigitCount; digit++)
            for (int32_t segment = 1; segment <= SegmentCount; segment++) {
                int32_t level = SweepLevel[digit][segment];
                int32_t direction = SweepDirection[digit][segment];
                ASSERT_GE(level, 0) << "pass " << pass;
                ASSERT_LE(level, 5) << "pass " << pass;
                ASSERT_TRUE(direction == 1 || direction == -1) << "pass " << pass;
                ASSERT_EQ(1, std::abs(level - previous[digit][segment])) << "one step per pass";
                // A level at either end must already carry the direction that leads away from it,
                // or the next pass would step outside 0 to 5.
                if (level == 5) {
                    ASSERT_EQ(-1, direction);
                }
                if (level == 0) {
                    ASSERT_EQ(1, direction);
                }
                int32_t barId = SegmentBarId(digit, segment);
                ASSERT_EQ(PageCall(barId, ExpectedLitPage), RecordedCalls[index]);
                ASSERT_EQ(PosCall(barId, level), RecordedCalls[index + 1]);
                // With the whole pattern lit, each bar takes exactly two entries, its page and its
                // position.
                index += 2;
                levels.push_back(level);
            }
        history.push_back(levels);
        // A level that shows 3 going up comes back to 3 going up ten passes later (3 4 5 4 3 2 1 0
        // 1 2 3). The first comparison is pass 10 with pass 0.
        if (pass >= 10) {
            ASSERT_EQ(history[pass - 10], levels) << "a sweep repeats every ten passes";
        }
    }
}

TEST_F(MainLoop, DarkSegmentsKeepLevelAndDirectionAndResume)
{
    SetWholePattern(0);
    SegmentPattern[4][6] = 1;
    SweepLevel[4][6] = 2;
    SweepDirection[4][6] = 1;
    for (int pass = 0; pass < 3; pass++)
        MainLoopPass();   // 3, 4, 5 and turned
    ASSERT_EQ(5, SweepLevel[4][6]);
    ASSERT_EQ(-1, SweepDirection[4][6]);

    SegmentPattern[4][6] = 0;
    ClearCalls();
    for (int pass = 0; pass < 7; pass++)
        MainLoopPass();
    // Had the sweep run on unseen, seven passes would have taken it from 5 down to 0 and up again
    // to 2. Finding 5 shows that it stood still.
    EXPECT_EQ(5, SweepLevel[4][6]);
    EXPECT_EQ(-1, SweepDirection[4][6]);
    for (const Call& call : RecordedCalls) {
        EXPECT_NE(SetBarPosCall, call.Kind) << call;
        if (call.Kind == SetBarPageCall) {
            EXPECT_EQ(ExpectedDarkPage, ValueOf(call)) << call;
        }
    }

    SegmentPattern[4][6] = 1;
    ClearCalls();
    MainLoopPass();
    EXPECT_EQ(4, SweepLevel[4][6]);
    EXPECT_EQ(-1, SweepDirection[4][6]);
    // Three digits of seven and five bars of digit 4 come first, all dark: index 26 for the page,
    // 27 for the position.
    EXPECT_EQ(PageCall(1046, ExpectedLitPage), RecordedCalls[3 * 7 + 5]);
    EXPECT_EQ(PosCall(1046, 4), RecordedCalls[3 * 7 + 6]);
}

TEST_F(MainLoop, DarkByTheClockKeepsItsSweepToo)
{
    // Seconds units 8 -> 1 -> 8: its upper left (bar 1061) is lit, dark, lit again;
    // its upper right (bar 1066) is lit throughout.
    SetUpClockAt(12, 34, 18);
    const LocalTimeReading script[] = {{12, 34, 18}, {12, 34, 21}, {12, 34, 21}, {12, 34, 21}, {12, 34, 28}};
    ScriptClock(script, 5);
    SweepLevel[6][1] = 3;
    SweepDirection[6][1] = 1;
    MainLoopPass();   // 18 shown: 4; reads 18
    MainLoopPass();   // 18 shown: 5, turned; reads 21
    EXPECT_EQ(5, SweepLevel[6][1]);
    EXPECT_EQ(-1, SweepDirection[6][1]);
    MainLoopPass();   // 21 shown: dark; reads 21
    MainLoopPass();   // dark; reads 21
    MainLoopPass();   // dark; reads 28
    // A sweep that ran on through the three dark passes would stand at 2 here, not at 5.
    EXPECT_EQ(5, SweepLevel[6][1]);
    EXPECT_EQ(-1, SweepDirection[6][1]);
    ClearCalls();
    MainLoopPass();   // 28 shown: lit again, continues down
    EXPECT_EQ(4, SweepLevel[6][1]);
    EXPECT_EQ(-1, SweepDirection[6][1]);
    std::vector<Call> bar1061;
    for (const Call& call : RecordedCalls)
        if (BarOf(call) == 1061)
            bar1061.push_back(call);
    EXPECT_TRUE(CallsAre({PageCall(1061, ExpectedLitPage), PosCall(1061, 4)}, bar1061, "the requests for bar 1061"));
}

TEST_F(MainLoop, ATimeChangeShowsFromTheNextPassOn)
{
    // Every digit changes: 19:59:59 -> 20:00:00, read by the first pass's SampleTime.
    SetUpClockAt(19, 59, 59);
    // One entry serves three passes: the third must still show 20:00:00, so the last entry has to
    // stay in force once the script has run out.
    const LocalTimeReading script[] = {{20, 0, 0}};
    ScriptClock(script, 1);
    MainLoopPass();
    MainLoopPass();
    MainLoopPass();
    std::vector<std::vector<Call>> passes = RecordedPasses();
    ASSERT_EQ(3u, passes.size());
    EXPECT_EQ(LitBarsOfText("195959"), LitBarsOf(passes[0])) << "the change is read after the requests";
    // The first pass reads the new time only after its bar requests, which is why it still shows
    // 19:59:59 and the second pass is the first to show the change.
    EXPECT_EQ(ClockReadCall(200000), passes[0][passes[0].size() - 2]);
    EXPECT_EQ(LitBarsOfText("200000"), LitBarsOf(passes[1])) << "all 42 segments at once";
    EXPECT_EQ(LitBarsOfText("200000"), LitBarsOf(passes[2]));
    // And the dark ones are exactly the rest.
    for (size_t pass = 1; pass < 3; pass++) {
        std::set<int32_t> dark;
        for (const Call& call : passes[pass])
            if (call.Kind == SetBarPageCall && ValueOf(call) == ExpectedDarkPage)
                dark.insert(BarOf(call));
        // Each set holds a bar once, so a sum of 42, with no dark bar among the expected lit ones,
        // means that the two sets fill the whole clock without overlap.
        EXPECT_EQ(42u, dark.size() + LitBarsOf(passes[pass]).size());
        for (int32_t bar : dark)
            EXPECT_EQ(0u, LitBarsOfText("200000").count(bar)) << bar;
    }
}

TEST_F(MainLoop, AfterAChangeEachLitSegmentContinuesFromItsOwnLevel)
{
    // 12:34:56 -> 12:34:57, read by the first pass. Digit 6 starts at 2 1 4 3 4 1 4.
    // Pass 1 shows 6 (all but segment 6 lit): 3 2 5 4 5 1 5, segments 3, 5, 7 turned down.
    // Pass 2 shows 7 (segments 3, 6, 7 lit): 4, 2 (from its untouched 1), 4; the rest dark.
    const LocalTimeReading script[] = {{12, 34, 57}};
    ScriptClock(script, 1);
    MainLoopPass();
    // Leaves only the second pass in the recording, whose end is compared below.
    ClearCalls();
    MainLoopPass();
    // Twelve entries are digit 6's seven pages and three positions, the reading and the pump step.
    // With fewer recorded, end() - 12 would point before the start of the vector.
    ASSERT_LE(12u, RecordedCalls.size());
    EXPECT_TRUE(CallsAre({PageCall(1061, ExpectedDarkPage), PageCall(1062, ExpectedDarkPage),
                          PageCall(1063, ExpectedLitPage), PosCall(1063, 4), PageCall(1064, ExpectedDarkPage),
                          PageCall(1065, ExpectedDarkPage), PageCall(1066, ExpectedLitPage), PosCall(1066, 2),
                          PageCall(1067, ExpectedLitPage), PosCall(1067, 4), ClockReadCall(123457), PumpCall(10)},
                         std::vector<Call>(RecordedCalls.end() - 12, RecordedCalls.end()),
                         "the last digit's requests"));
    // Pass 1 raised it from 1 to 2; pass 2 shows a 7, in which segment 2 is dark, so it stays
    // there, still moving up.
    EXPECT_EQ(2, SweepLevel[6][2]) << "the dark segment keeps the level of pass 1";
    EXPECT_EQ(1, SweepDirection[6][2]);
}

// Takes over MainLoop's set-up, RunFlag 1 included, and adds the number of passes as a parameter.
class LoopEnd : public MainLoop, public ::testing::WithParamInterface<int32_t> {};

TEST_P(LoopEnd, RunFlagClearedInsidePumpStepEndsTheLoopWithoutAnotherPass)
{
    const int32_t n = GetParam();
    // Must come before RunMainLoop, which returns only once RunFlag is 0; here the n-th pump step
    // clears it.
    ClearRunFlagOnPumpCall(n);
    RunMainLoop();
    EXPECT_EQ(n, PumpCallCount());
    std::vector<std::vector<Call>> passes = RecordedPasses();
    ASSERT_EQ(static_cast<size_t>(n), passes.size());
    for (const std::vector<Call>& pass : passes) {
        EXPECT_EQ(PumpCall(10), pass.back());
        EXPECT_EQ(ReadLocalTimeCall, pass[pass.size() - 2].Kind);
    }
    EXPECT_EQ(PumpCall(10), RecordedCalls.back()) << "no bar request after the closing step";
    EXPECT_EQ(n, ClockReadCount());
}

INSTANTIATE_TEST_SUITE_P(AfterNPasses, LoopEnd, ::testing::Values(1, 2, 3, 10, 57));

TEST_F(MainLoop, NoPassWhenRunFlagIsZero)
{
    // The flag is tested before the first pass as well, so not even one clock reading is made.
    RunFlag = 0;
    RunMainLoop();
    EXPECT_TRUE(RecordedCalls.empty());
    EXPECT_EQ(0, ClockReadCount());
}

TEST_F(MainLoop, RunFlagIsTestedOnlyBeforeAPass)
{
    // Cleared during the second pass's SampleTime: that pass still ends with its PumpStep.
    static int32_t readings;
    // Being static, the counter can be used by the lambda without a capture, but it keeps its
    // value if the test is run again in the same process, hence the reset.
    readings = 0;
    ClockReadObserver = [] {
        // This observer does its own recording; the value of the reading plays no part in the
        // test, so 0 will do.
        AppendCall(ClockReadCall(0));
        if (++readings == 2)
            RunFlag = 0;
    };
    RunMainLoop();
    std::vector<std::vector<Call>> passes = RecordedPasses();
    ASSERT_EQ(2u, passes.size());
    EXPECT_EQ(PumpCall(10), RecordedCalls.back());
    // A loop that also tested the flag between SampleTime and PumpStep would leave only one pump
    // step here.
    EXPECT_EQ(2, PumpCallCount());
}

TEST_F(MainLoop, AnyNonZeroRunFlagKeepsTheLoopRunning)
{
    // RunFlag counts as set for any nonzero value, unlike a pattern entry, where only 1 is lit; a
    // test for 1 or for a positive value would make no pass here.
    RunFlag = -1;
    ClearRunFlagOnPumpCall(3);
    RunMainLoop();
    EXPECT_EQ(3, PumpCallCount());
    EXPECT_EQ(3u, RecordedPasses().size());
}

}   // namespace
