// The main loop's passes and its sweep rule (driver/MainLoop.cpp), against a recording window
// layer: each pass compared with an expected table of its calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "driver/MainLoop.h"
#include "model/ClockState.h"
#include "model/RandomGenerator.h"
#include "model/StartLevels.h"
#include "model/TimeSampling.h"
#include "tests/loop/RecordingWindowLayer.h"
#include "tests/support/ExpectedBars.h"
#include "tests/support/ExpectedGlyphs.h"
#include "tests/support/ExpectedPass.h"
#include "tests/support/ExpectedStartLevels.h"
#include "tests/support/ExpectedSweep.h"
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

// A level after the pass that the table does not compare: the pass sends some position.
enum { AnyLevel = -1 };

// The requests one pass must make for the given lit flags and the levels after the pass (a
// lit bar's page, then its position; a dark bar's page alone), in bar order, followed by the
// clock reading as hhmmss and the pump step with its sleep.
std::vector<Call> ExpectedPass(const int32_t lit[ExpectedDigits][ExpectedSegments],
                               const int32_t levelAfter[ExpectedDigits][ExpectedSegments], int32_t reading)
{
    std::vector<Call> calls;
    for (int32_t digit = 1; digit <= ExpectedDigits; digit++)
        for (int32_t segment = 1; segment <= ExpectedSegments; segment++) {
            int32_t barId = ExpectedBarId(digit, segment);
            int32_t level = levelAfter[digit - 1][segment - 1];
            if (lit[digit - 1][segment - 1]) {
                calls.push_back(PageCall(barId, ExpectedLitPage));
                calls.push_back(level == AnyLevel ? Called(SetBarPosCall).To(static_cast<uintptr_t>(barId))
                                                  : PosCall(barId, level));
            } else {
                calls.push_back(PageCall(barId, ExpectedDarkPage));
            }
        }
    calls.push_back(ClockReadCall(reading));
    calls.push_back(PumpCall(ExpectedPumpSleep));
    return calls;
}

// Lit flags of a six-character time text, from the glyph table.
void LitFlagsOf(const char* text, int32_t lit[ExpectedDigits][ExpectedSegments])
{
    for (int32_t digit = 1; digit <= ExpectedDigits; digit++)
        for (int32_t segment = 1; segment <= ExpectedSegments; segment++)
            lit[digit - 1][segment - 1] = ExpectedSegment(text[digit - 1] - '0', segment);
}

void FillLevels(int32_t levels[ExpectedDigits][ExpectedSegments], int32_t value)
{
    for (int32_t digit = 1; digit <= ExpectedDigits; digit++)
        for (int32_t segment = 1; segment <= ExpectedSegments; segment++)
            levels[digit - 1][segment - 1] = value;
}

// A pass that shows the time text: its pages from the glyph table, any positions.
std::vector<Call> PassShowing(const char* text, int32_t reading)
{
    int32_t lit[ExpectedDigits][ExpectedSegments], levels[ExpectedDigits][ExpectedSegments];
    LitFlagsOf(text, lit);
    FillLevels(levels, AnyLevel);
    return ExpectedPass(lit, levels, reading);
}

// A pass in which one segment alone is lit, its thumb sent to the level given.
std::vector<Call> PassLightingOnly(int32_t digit, int32_t segment, int32_t level, int32_t reading)
{
    int32_t lit[ExpectedDigits][ExpectedSegments], levels[ExpectedDigits][ExpectedSegments];
    FillLevels(lit, 0);
    FillLevels(levels, AnyLevel);
    lit[digit - 1][segment - 1] = 1;
    levels[digit - 1][segment - 1] = level;
    return ExpectedPass(lit, levels, reading);
}

void Append(std::vector<Call>& calls, const std::vector<Call>& more)
{
    calls.insert(calls.end(), more.begin(), more.end());
}

TEST_F(MainLoop, FirstPassOfTheStartTimeInExactOrder)
{
    // 12:34:56, the generator's start levels, all moving up: a lit thumb shows start level + 1.
    int32_t lit[ExpectedDigits][ExpectedSegments], levelAfter[ExpectedDigits][ExpectedSegments];
    LitFlagsOf("123456", lit);
    for (int32_t digit = 1; digit <= ExpectedDigits; digit++)
        for (int32_t segment = 1; segment <= ExpectedSegments; segment++)
            levelAfter[digit - 1][segment - 1] = ExpectedStartLevel[digit][segment] + 1;
    MainLoopPass();
    EXPECT_TRUE(CallsAre(ExpectedPass(lit, levelAfter, 123456), RecordedCalls, "the pass"));
}

TEST_F(MainLoop, KnownPatternRequestOrder)
{
    // A hand-made pattern (not a time): lit where digit + segment is odd, and digit 3 all lit.
    int32_t lit[ExpectedDigits][ExpectedSegments], levelAfter[ExpectedDigits][ExpectedSegments];
    for (int32_t digit = 1; digit <= ExpectedDigits; digit++)
        for (int32_t segment = 1; segment <= ExpectedSegments; segment++) {
            int32_t on = digit == 3 || (digit + segment) % 2 == 1 ? 1 : 0;
            SegmentPattern[digit][segment] = on;
            SweepLevel[digit][segment] = 2;
            SweepDirection[digit][segment] = segment <= 3 ? 1 : -1;
            lit[digit - 1][segment - 1] = on;
            levelAfter[digit - 1][segment - 1] = on ? (segment <= 3 ? 3 : 1) : 2;
        }
    MainLoopPass();
    EXPECT_TRUE(CallsAre(ExpectedPass(lit, levelAfter, 123456), RecordedCalls, "the pass"));
}

TEST_F(MainLoop, OnlyExactlyOneIsLit)
{
    SetWholePattern(0);
    SegmentPattern[1][1] = 2;
    SegmentPattern[1][2] = -1;
    SegmentPattern[1][3] = 1;
    SweepLevel[1][1] = SweepLevel[1][2] = SweepLevel[1][3] = 2;
    MainLoopPass();
    EXPECT_TRUE(CallsAre(PassLightingOnly(1, 3, 3, 123456), RecordedCalls, "the cells 2, -1 and 1"));
    EXPECT_EQ(2, SweepLevel[1][1]);
    EXPECT_EQ(2, SweepLevel[1][2]);
}

TEST_F(MainLoop, EverySegmentBeforeTheClockReadingThenPumpStepLast)
{
    // Each pass shows what the pass before it read (the first, the set-up's 12:34:56): every bar's
    // page once in bar order, a lit one's position after its page, then the one reading and the
    // pump step.
    const LocalTimeReading script[] = {{12, 34, 56}, {12, 34, 57}, {12, 34, 57}, {12, 34, 58}, {12, 35, 0}};
    const struct {
        const char* Shown;
        int32_t Read;
    } passes[] = {{"123456", 123456}, {"123456", 123457}, {"123457", 123457}, {"123457", 123458},
                  {"123458", 123500}, {"123500", 123500}, {"123500", 123500}, {"123500", 123500}};
    ScriptClock(script, 5);
    std::vector<Call> expected;
    for (const auto& pass : passes) {
        MainLoopPass();
        Append(expected, PassShowing(pass.Shown, pass.Read));
    }
    EXPECT_TRUE(CallsAre(expected, RecordedCalls, "eight passes"));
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
    EXPECT_TRUE(CallsAre(PassLightingOnly(2, 4, 5, 123456), RecordedCalls, "the pass that reaches 5"));

    ClearCalls();
    MainLoopPass();
    EXPECT_EQ(4, SweepLevel[2][4]);
    EXPECT_EQ(-1, SweepDirection[2][4]);
    EXPECT_TRUE(CallsAre(PassLightingOnly(2, 4, 4, 123456), RecordedCalls, "the pass after it"));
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
    EXPECT_TRUE(CallsAre(PassLightingOnly(5, 7, 0, 123456), RecordedCalls, "the pass that reaches 0"));

    ClearCalls();
    MainLoopPass();
    EXPECT_EQ(1, SweepLevel[5][7]);
    EXPECT_EQ(1, SweepDirection[5][7]);
    EXPECT_TRUE(CallsAre(PassLightingOnly(5, 7, 1, 123456), RecordedCalls, "the pass after it"));
}

TEST_F(MainLoop, EachStartLevelSweepsZeroToFiveAndBack)
{
    // Positions of a segment lit from the start, one per pass, for each start level: segment s
    // of the first digit starts at level s.
    const int32_t expected[4][12] = {
        {2, 3, 4, 5, 4, 3, 2, 1, 0, 1, 2, 3},
        {3, 4, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4},
        {4, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5},
        {5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 4},
    };
    SetWholePattern(0);
    int32_t lit[ExpectedDigits][ExpectedSegments], levels[ExpectedDigits][ExpectedSegments];
    FillLevels(lit, 0);
    FillLevels(levels, AnyLevel);
    for (int32_t start = 1; start <= 4; start++) {
        SegmentPattern[1][start] = 1;
        SweepLevel[1][start] = start;
        SweepDirection[1][start] = 1;
        lit[0][start - 1] = 1;
    }
    for (int32_t pass = 0; pass < 12; pass++) {
        SCOPED_TRACE(::testing::Message() << "pass " << pass);
        ClearCalls();
        MainLoopPass();
        for (int32_t start = 1; start <= 4; start++)
            levels[0][start - 1] = expected[start - 1][pass];
        EXPECT_TRUE(CallsAre(ExpectedPass(lit, levels, 123456), RecordedCalls, "the pass"));
    }
}

TEST_F(MainLoop, LitLevelsNeverLeaveZeroToFive)
{
    SetWholePattern(1);   // the clock stays at 12:34:56, so SampleTime never rewrites it
    int32_t allLit[ExpectedDigits][ExpectedSegments];
    FillLevels(allLit, 1);
    int32_t previous[DigitCount + 1][SegmentCount + 1];
    std::vector<std::vector<int32_t>> history;
    for (int32_t pass = 0; pass < 1000; pass++) {
        for (int32_t digit = 1; digit <= DigitCount; digit++)
            for (int32_t segment = 1; segment <= SegmentCount; segment++)
                previous[digit][segment] = SweepLevel[digit][segment];
        ClearCalls();
        MainLoopPass();
        std::vector<int32_t> levels;
        int32_t shown[ExpectedDigits][ExpectedSegments];
        for (int32_t digit = 1; digit <= DigitCount; digit++)
            for (int32_t segment = 1; segment <= SegmentCount; segment++) {
                int32_t level = SweepLevel[digit][segment];
                int32_t direction = SweepDirection[digit][segment];
                ASSERT_GE(level, 0) << "pass " << pass;
                ASSERT_LE(level, ExpectedTopLevel) << "pass " << pass;
                ASSERT_TRUE(direction == 1 || direction == -1) << "pass " << pass;
                ASSERT_EQ(1, std::abs(level - previous[digit][segment])) << "one step per pass";
                if (level == ExpectedTopLevel) {
                    ASSERT_EQ(-1, direction);
                }
                if (level == 0) {
                    ASSERT_EQ(1, direction);
                }
                // What the pass must send, from the tests' own tables: a segment lit from the start
                // stands pass + 1 places on along the sweep from its start level.
                shown[digit - 1][segment - 1] =
                    ExpectedSweep[(ExpectedStartLevel[digit][segment] + pass + 1) % ExpectedSweepCycle];
                levels.push_back(level);
            }
        ASSERT_TRUE(CallsAre(ExpectedPass(allLit, shown, 123456), RecordedCalls, "each thumb sent its level"))
            << "pass " << pass;
        history.push_back(levels);
        if (pass >= ExpectedSweepCycle) {
            ASSERT_EQ(history[pass - ExpectedSweepCycle], levels)
                << "a sweep repeats every " << ExpectedSweepCycle << " passes";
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
    int32_t noneLit[ExpectedDigits][ExpectedSegments], anyLevels[ExpectedDigits][ExpectedSegments];
    FillLevels(noneLit, 0);
    FillLevels(anyLevels, AnyLevel);
    std::vector<Call> darkPasses;
    for (int pass = 0; pass < 7; pass++) {
        MainLoopPass();
        Append(darkPasses, ExpectedPass(noneLit, anyLevels, 123456));
    }
    EXPECT_EQ(5, SweepLevel[4][6]);
    EXPECT_EQ(-1, SweepDirection[4][6]);
    EXPECT_TRUE(CallsAre(darkPasses, RecordedCalls, "seven passes, every bar dark and no position sent"));

    SegmentPattern[4][6] = 1;
    ClearCalls();
    MainLoopPass();
    EXPECT_EQ(4, SweepLevel[4][6]);
    EXPECT_EQ(-1, SweepDirection[4][6]);
    EXPECT_TRUE(CallsAre(PassLightingOnly(4, 6, 4, 123456), RecordedCalls, "lit again"));
}

TEST_F(MainLoop, DarkByTheClockKeepsItsSweepToo)
{
    // Seconds units 8 -> 1 -> 8: its upper left (digit 6, segment 1) is lit, dark, lit again;
    // its upper right is lit throughout.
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
    EXPECT_EQ(5, SweepLevel[6][1]);
    EXPECT_EQ(-1, SweepDirection[6][1]);
    ClearCalls();
    MainLoopPass();   // 28 shown: lit again, continues down
    EXPECT_EQ(4, SweepLevel[6][1]);
    EXPECT_EQ(-1, SweepDirection[6][1]);
    const int32_t upperLeft = ExpectedBarId(6, 1);
    std::vector<Call> requests;
    for (const Call& call : RecordedCalls)
        if (call.Target == static_cast<uintptr_t>(upperLeft))
            requests.push_back(call);
    EXPECT_TRUE(CallsAre({PageCall(upperLeft, ExpectedLitPage), PosCall(upperLeft, 4)}, requests,
                         "the requests for the upper left bar of the seconds' units"));
}

TEST_F(MainLoop, ATimeChangeShowsFromTheNextPassOn)
{
    // Every digit changes: 19:59:59 -> 20:00:00, read by the first pass's SampleTime. The change
    // is read after the requests; the next pass shows all 42 segments at once, the dark ones
    // exactly the rest.
    SetUpClockAt(19, 59, 59);
    const LocalTimeReading script[] = {{20, 0, 0}};
    ScriptClock(script, 1);
    MainLoopPass();
    MainLoopPass();
    MainLoopPass();
    std::vector<Call> expected = PassShowing("195959", 200000);
    Append(expected, PassShowing("200000", 200000));
    Append(expected, PassShowing("200000", 200000));
    EXPECT_TRUE(CallsAre(expected, RecordedCalls, "the passes of the change"));
}

TEST_F(MainLoop, AfterAChangeEachLitSegmentContinuesFromItsOwnLevel)
{
    // 12:34:56 -> 12:34:57, read by the first pass. Digit 6 starts at 2 1 4 3 4 1 4.
    // Pass 1 shows 6 (all but segment 6 lit): 3 2 5 4 5 1 5, segments 3, 5, 7 turned down.
    // Pass 2 shows 7 (segments 3, 6, 7 lit): 4, 2 (from its untouched 1), 4; the rest dark.
    const LocalTimeReading script[] = {{12, 34, 57}};
    ScriptClock(script, 1);
    MainLoopPass();
    ClearCalls();
    MainLoopPass();
    int32_t lit[ExpectedDigits][ExpectedSegments], levels[ExpectedDigits][ExpectedSegments];
    LitFlagsOf("123457", lit);
    FillLevels(levels, AnyLevel);
    levels[5][2] = 4;
    levels[5][5] = 2;
    levels[5][6] = 4;
    EXPECT_TRUE(CallsAre(ExpectedPass(lit, levels, 123457), RecordedCalls, "the second pass"));
    EXPECT_EQ(2, SweepLevel[6][2]) << "the dark segment keeps the level of pass 1";
    EXPECT_EQ(1, SweepDirection[6][2]);
}

// Takes over MainLoop's set-up, RunFlag 1 included, and adds the number of passes as a parameter.
class LoopEnd : public MainLoop, public ::testing::WithParamInterface<int32_t> {};

TEST_P(LoopEnd, RunFlagClearedInsidePumpStepEndsTheLoopWithoutAnotherPass)
{
    const int32_t n = GetParam();
    ClearRunFlagOnPumpCall(n);
    RunMainLoop();
    EXPECT_EQ(n, PumpCallCount());
    // n whole passes, each ending with the reading and the pump step, and no bar request after
    // the closing step.
    std::vector<Call> expected;
    for (int32_t pass = 0; pass < n; pass++)
        Append(expected, PassShowing("123456", 123456));
    EXPECT_TRUE(CallsAre(expected, RecordedCalls, "the passes up to the close"));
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
    readings = 0;
    ClockReadObserver = [] {
        AppendCall(ClockReadCall(0));
        if (++readings == 2)
            RunFlag = 0;
    };
    RunMainLoop();
    std::vector<Call> expected = PassShowing("123456", 0);   // this observer records every reading as 0
    Append(expected, PassShowing("123456", 0));
    EXPECT_TRUE(CallsAre(expected, RecordedCalls, "two passes, the second ending with its pump step"));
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
